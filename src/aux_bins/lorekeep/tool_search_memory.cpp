/*
 * Answers a memory search as plain text: the query is required, the limit falls back to a default,
 * and matches are written in the order the database returns them. A failed search is an error
 * result, while one without matches is an ordinary result naming the query and the project.
 */
#include <cstdint>

#include "aux_bins/lorekeep/memory_tools.h"
#include "aux_bins/lorekeep/project_id.h"
#include "base/utf8.h"
#include "db/memory.h"
#include "mcp/arguments.h"
#include "mcp/tool_result.h"

namespace lorekeep {
namespace {

constexpr std::uint32_t kDefaultLimit = 20;

// A non-negative integer written without fraction or exponent, cut to its low
// 32 bits; anything else means the default.
std::uint32_t limit_argument(const nlohmann::json& arguments) {
  auto limit = mcp::unsigned_argument(arguments, "limit");
  // For example 5 stays 5, -1 and 2.5 give 20, and 4294967297 (2^32 + 1) becomes 1.
  return limit ? static_cast<std::uint32_t>(*limit) : kDefaultLimit;
}

}  // namespace

mcp::ToolResult search_memory_tool(const db::Database& database, const nlohmann::json& arguments) {
  const auto* query = mcp::string_argument(arguments, "query");
  if (query == nullptr) return mcp::text_error("search_memory requires 'query'");
  std::string project = resolve_project_id(arguments);
  auto memories = db::memory_search(database, *query, project, limit_argument(arguments));
  if (!memories) return mcp::text_error("search failed: " + memories.error());
  if (memories->empty()) return mcp::text_result("No memories found for \"" + *query + "\" in " + project + ".");
  std::string text = std::to_string(memories->size()) + " memories for \"" + *query + "\":\n\n";
  for (const auto& memory : *memories) {
    text += "- [" + memory.type + "] " + memory.title + ": ";
    // Trimmed so that line breaks at the ends of the content do not split the bullet; those inside
    // it stay.
    text += base::trim_unicode_white_space(memory.content);
    text += "\n";
  }
  return mcp::text_result(std::move(text));
}

}  // namespace lorekeep
