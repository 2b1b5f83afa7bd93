#pragma once
// postdeck's five tools. Each returns one tool result (text or error).
#include <string>

#include <nlohmann/json.hpp>

#include "approval_store.h"
#include "meta_social_client.h"

namespace postdeck {

nlohmann::json tool_definitions();

// Runs the tool named exactly `name`; "herramienta desconocida: {name}" otherwise.
nlohmann::json call_tool(MetaSocialApi& graph, ApprovalStore& store, const std::string& name,
                         const nlohmann::json& arguments);

nlohmann::json list_targets_tool(MetaSocialApi& graph);
nlohmann::json recent_posts(MetaSocialApi& graph, const nlohmann::json& arguments);
nlohmann::json prepare_post(MetaSocialApi& graph, ApprovalStore& store, const nlohmann::json& arguments);
nlohmann::json publish(MetaSocialApi& graph, ApprovalStore& store, const nlohmann::json& arguments);
nlohmann::json cancel_post(ApprovalStore& store, const nlohmann::json& arguments);

}  // namespace postdeck
