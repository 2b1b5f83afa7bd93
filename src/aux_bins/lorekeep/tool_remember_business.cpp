#include "aux_bins/lorekeep/wiki_business_tools.h"

#include "mcp/tool_result.h"

namespace lorekeep {

nlohmann::json remember_business_tool(const db::Database& /*database*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("remember_business is not available yet");
}

}  // namespace lorekeep
