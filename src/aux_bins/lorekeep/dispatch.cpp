/*
 * Routes a tool call by scanning a small table for the name and passing the database and the
 * arguments, unchecked, to the matching handler.
 */
#include "aux_bins/lorekeep/dispatch.h"

#include <utility>

#include "aux_bins/lorekeep/memory_tools.h"
#include "aux_bins/lorekeep/wiki_business_tools.h"
#include "mcp/tool_result.h"

namespace lorekeep {
namespace {

using Handler = nlohmann::json (*)(const db::Database&, const nlohmann::json&);

constexpr std::pair<const char*, Handler> kHandlers[] = {
    {"search_memory", search_memory_tool},
    {"remember_memory", remember_memory_tool},
    {"remember_business", remember_business_tool},
    {"consolidate_memory", consolidate_memory_tool},
};

}  // namespace

nlohmann::json call_tool(const db::Database& database, const std::string& name, const nlohmann::json& arguments) {
  for (const auto& [tool_name, handler] : kHandlers) {
    // The left side is a std::string, so this compares characters, not pointers, and case counts:
    // "Search_Memory" runs off the table into the error below.
    if (name == tool_name) return handler(database, arguments);
  }
  return mcp::text_error("unknown tool: " + name);
}

}  // namespace lorekeep
