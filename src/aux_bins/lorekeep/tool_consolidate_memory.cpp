/*
 * Handles a consolidation call in one step: resolves the project key from the raw arguments, runs
 * the consolidation and returns its text or its error as a tool result.
 */
#include "aux_bins/lorekeep/project_id.h"
#include "aux_bins/lorekeep/wiki_business_tools.h"
#include "mcp/app_data_dir.h"
#include "mcp/tool_result.h"
#include "memory/wiki_consolidate.h"

namespace lorekeep {

mcp::ToolResult consolidate_memory_tool(const db::Database& database, const nlohmann::json& arguments) {
  const std::string project_key = resolve_project_id(arguments);
  auto outcome = memory::consolidate_project(database, mcp::app_data_dir(), project_key);
  if (!outcome) return mcp::text_error(outcome.error());
  return mcp::text_result(*outcome);
}

}  // namespace lorekeep
