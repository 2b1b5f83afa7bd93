/*
 * Reads a search request, runs it within one project and formats the hits as a plain text list.
 * The project key is resolved while reading, so the search receives a finished key and a 32-bit
 * limit.
 */
#include <cstdint>

#include "aux_bins/lorekeep/memory_tools.h"
#include "aux_bins/lorekeep/project_id.h"
#include "base/utf8.h"
#include "db/memory.h"
#include "mcp/arguments.h"
#include "mcp/tool_result.h"

namespace lorekeep {

std::expected<SearchMemoryInputs, std::string> search_memory_inputs(const nlohmann::json& arguments) {
  const auto* query = mcp::string_argument(arguments, "query");
  if (query == nullptr) return std::unexpected("search_memory requires 'query'");
  // The limit is left out here so that it keeps its default of 20. The cut to 32 bits below wraps
  // and does not clamp: 4294967297 becomes 1, and 4294967296 becomes 0.
  SearchMemoryInputs inputs{*query, resolve_project_id(arguments)};
  // A non-negative integer written without fraction or exponent, cut to its
  // low 32 bits; anything else means the default.
  if (auto limit = mcp::unsigned_argument(arguments, "limit")) inputs.limit = static_cast<std::uint32_t>(*limit);
  return inputs;
}

mcp::ToolResult search_memory(const db::Database& database, const SearchMemoryInputs& inputs) {
  const std::string& query = inputs.query;
  const std::string& project = inputs.project;
  auto memories = db::memory_search(database, query, project, inputs.limit);
  if (!memories) return mcp::text_error("search failed: " + memories.error());
  // Finding nothing is a normal result, not an error, and names the project searched.
  if (memories->empty()) return mcp::text_result("No memories found for \"" + query + "\" in " + project + ".");
  std::string text = std::to_string(memories->size()) + " memories for \"" + query + "\":\n\n";
  for (const auto& memory : *memories) {
    text += "- [" + memory.type + "] " + memory.title + ": ";
    // Only the ends are trimmed; line breaks inside the content stay, so one memory can span
    // several lines of the list.
    text += base::trim_unicode_white_space(memory.content);
    text += "\n";
  }
  return mcp::text_result(std::move(text));
}

}  // namespace lorekeep
