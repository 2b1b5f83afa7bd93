/*
 * Splits wiki consolidation for one project into reading its inputs and running it, so the run
 * itself takes a project key that is already resolved.
 */
#include "aux_bins/lorekeep/project_id.h"
#include "aux_bins/lorekeep/wiki_business_tools.h"
#include "mcp/app_data_dir.h"
#include "mcp/tool_result.h"
#include "memory/wiki_consolidate.h"

namespace lorekeep {

std::expected<ConsolidateMemoryInputs, std::string> consolidate_memory_inputs(const nlohmann::json& arguments) {
  // No branch here yields the error: a missing or blank projectId falls back to the working
  // directory.
  return ConsolidateMemoryInputs{resolve_project_id(arguments)};
}

mcp::ToolResult consolidate_memory(const db::Database& database, const ConsolidateMemoryInputs& inputs) {
  auto outcome = memory::consolidate_project(database, mcp::app_data_dir(), inputs.project);
  if (!outcome) return mcp::text_error(outcome.error());
  return mcp::text_result(*outcome);
}

}  // namespace lorekeep
