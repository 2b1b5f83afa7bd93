#pragma once
// The wiki and business-fact tools of lorekeep; each returns a tool result
// built with text_result / text_error.
#include <nlohmann/json_fwd.hpp>

#include "db/database.h"
#include "mcp/tool_result.h"

namespace lorekeep {

mcp::ToolResult consolidate_memory_tool(const db::Database& database, const nlohmann::json& arguments);
mcp::ToolResult remember_business_tool(const db::Database& database, const nlohmann::json& arguments);

}  // namespace lorekeep
