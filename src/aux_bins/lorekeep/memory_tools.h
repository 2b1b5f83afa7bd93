#pragma once
// The two memory tools of lorekeep: the inputs each reads, its reader, and
// its handler, which returns a tool result built with text_result / text_error.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "db/database.h"
#include "mcp/tool_result.h"

namespace lorekeep {

struct SearchMemoryInputs {
  std::string query;
  std::string project;  // projectId, else the current directory's key
  std::uint32_t limit = 20;
};

// "query" (a string, else "search_memory requires 'query'"), the project key
// and "limit" (a non-negative integer cut to 32 bits, else 20).
std::expected<SearchMemoryInputs, std::string> search_memory_inputs(const nlohmann::json& arguments);
mcp::ToolResult search_memory(const db::Database& database, const SearchMemoryInputs& inputs);

struct RememberMemoryInputs {
  std::string type;
  std::string title;
  std::string content;
  std::vector<std::string> tags;  // the string elements of "tags", in order
  std::string project;
};

// "type", "title" and "content" must be strings, else
// "remember_memory requires 'type', 'title' and 'content'".
std::expected<RememberMemoryInputs, std::string> remember_memory_inputs(const nlohmann::json& arguments);
mcp::ToolResult remember_memory(const db::Database& database, const RememberMemoryInputs& inputs);

}  // namespace lorekeep
