#include "tools.h"


namespace postdeck {
namespace {

using nlohmann::json;

json property(const char* type, const char* description) {
  json schema = {{"type", type}};
  if (description != nullptr) schema["description"] = description;
  return schema;
}

json string_list(const char* description) {
  json schema = property("array", description);
  schema["items"] = {{"type", "string"}};
  return schema;
}

json object_schema(json properties, json required = nullptr) {
  json schema = {{"type", "object"}, {"properties", std::move(properties)}};
  if (!required.is_null()) schema["required"] = std::move(required);
  return schema;
}

}  // namespace

std::vector<mcp::Tool> tools(MetaSocialApi& graph, ApprovalStore& store) {
  return {
      {"meta_social_list_targets",
       "List the connected Facebook Pages and linked Instagram Business accounts available for organic "
       "posting. Tokens are never returned.",
       object_schema(json::object()), [&graph](const json&) { return list_targets_tool(graph); }},
      {"meta_social_list_recent_posts",
       "Read recent organic Facebook Page and Instagram Business posts. This is read-only and never "
       "publishes or changes Meta state.",
       object_schema(
           {{"target_ids", string_list("Optional ids from meta_social_list_targets. Omit to read every connected target.")},
            {"limit", property("number", "Maximum posts in the combined result (1-25, default 5).")}}),
       [&graph](const json& arguments) { return recent_posts(graph, arguments); }},
      {"meta_social_prepare_post",
       "Prepare an organic Facebook/Instagram post and return a preview plus approval_id. This never calls a "
       "Graph write endpoint. The approval_id is required for the later confirmed publish.",
       object_schema(
           {{"caption", property("string", "Caption/text to publish.")},
            {"image_url", property("string", "Public HTTPS image URL. Required for Instagram; Facebook can also use image_path.")},
            {"image_path", property("string", "Local image path for Facebook Page upload. Instagram still needs image_url.")},
            {"target_ids", string_list("Ids from meta_social_list_targets.")}},
           json::array({"caption", "target_ids"})),
       [&graph, &store](const json& arguments) { return prepare_post(graph, store, arguments); }},
      {"meta_social_publish",
       "Publish a previously prepared organic post. This is the only write tool and requires the exact "
       "approval_id plus confirm=true after the user explicitly approves the preview.",
       object_schema({{"approval_id", property("string", "Opaque id returned by meta_social_prepare_post.")},
                      {"confirm", property("boolean", "Must be true only after explicit user approval of the preview.")}},
                     json::array({"approval_id"})),
       [&graph, &store](const json& arguments) { return publish(graph, store, arguments); }},
      {"meta_social_cancel_post", "Cancel a prepared organic post without publishing it.",
       object_schema({{"approval_id", property("string", nullptr)}}, json::array({"approval_id"})),
       [&store](const json& arguments) { return cancel_post(store, arguments); }},
  };
}

}  // namespace postdeck
