#pragma once
#include <string>
#include <utility>

namespace mcp {

// What a tool answers: one text, which the loop sends as
// {"content":[{"text":T,"type":"text"}]}, plus "isError":true for an error.
struct ToolResult {
  std::string text;
  bool is_error = false;
};

inline ToolResult text_result(std::string text) { return {std::move(text), false}; }
inline ToolResult text_error(std::string text) { return {std::move(text), true}; }

}  // namespace mcp
