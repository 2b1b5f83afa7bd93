#pragma once
// postdeck's five tools. Each returns one tool result (text or error).
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "approval_store.h"
#include "mcp/server.h"
#include "meta_social_client.h"

namespace postdeck {

// The five tools in listing order, bound to the process's Graph client and approval store.
std::vector<mcp::Tool> tools(MetaSocialApi& graph, ApprovalStore& store);

mcp::ToolResult list_targets_tool(MetaSocialApi& graph);
mcp::ToolResult recent_posts(MetaSocialApi& graph, const nlohmann::json& arguments);
mcp::ToolResult prepare_post(MetaSocialApi& graph, ApprovalStore& store, const nlohmann::json& arguments);
mcp::ToolResult publish(MetaSocialApi& graph, ApprovalStore& store, const nlohmann::json& arguments);
mcp::ToolResult cancel_post(ApprovalStore& store, const nlohmann::json& arguments);

}  // namespace postdeck
