#pragma once
#include <string>
#include <utility>

#include "base/text_or.h"

namespace mcp {

// What a tool answers: one text, which the loop sends as
// {"content":[{"text":T,"type":"text"}]}, plus "isError":true for an error.
struct ToolResult {
  std::string text;
  bool is_error = false;
};

inline ToolResult text_result(std::string text) { return {std::move(text), false}; }
inline ToolResult text_error(std::string text) { return {std::move(text), true}; }

// The text as a result, or its error text as an error result.
inline ToolResult text_or_error(base::TextOr text) {
  return text ? text_result(std::move(*text)) : text_error(std::move(text.error()));
}

}  // namespace mcp
