#include "aux_bins/lorekeep/wiki_business_tools.h"

#include "mcp/tool_result.h"

namespace lorekeep {

nlohmann::json consolidate_memory_tool(const db::Database& /*database*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("consolidate_memory is not available yet");
}

}  // namespace lorekeep
