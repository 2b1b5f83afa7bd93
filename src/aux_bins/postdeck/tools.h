#pragma once
// postdeck's tools: the inputs each reads, its reader, and its handler,
// which returns one tool result (text or error).
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "approval_store.h"
#include "base/text_or.h"
#include "mcp/server.h"
#include "mcp/tool_row.h"
#include "meta_social_client.h"

namespace postdeck {

// What the tools work with: the process's Graph client and approval store.
struct Publishing {
  MetaSocialApi& graph;
  ApprovalStore& store;
};

// The tools in listing order, bound to `publishing`, which outlives them.
std::vector<mcp::Tool> tools(Publishing& publishing);

mcp::ToolResult meta_social_list_targets(Publishing& publishing, const mcp::NoInputs& inputs);

struct RecentPostsInputs {
  // The strings of a "target_ids" array, compared as sent; every target without one.
  std::optional<std::vector<std::string>> target_ids;
  int limit = 5;  // recent_posts_limit
};
std::expected<RecentPostsInputs, std::string> list_recent_posts_inputs(const nlohmann::json& arguments);
mcp::ToolResult meta_social_list_recent_posts(Publishing& publishing, const RecentPostsInputs& inputs);

struct PreparePostInputs {
  PendingPost post;  // caption and image, checked; targets still empty
  // The "target_ids" or their error, judged only after the targets are read
  // from Meta, so that a failing read is reported first.
  std::expected<std::vector<std::string>, std::string> target_ids;
};
// "caption", "image_url", "image_path" (a local image, checked now), then one
// of the two images; first error wins.
std::expected<PreparePostInputs, std::string> prepare_post_inputs(const nlohmann::json& arguments);
mcp::ToolResult meta_social_prepare_post(Publishing& publishing, const PreparePostInputs& inputs);

// "approval_id" by required_str: the inputs of publish and cancel.
base::TextOr approval_id_inputs(const nlohmann::json& arguments);
mcp::ToolResult meta_social_publish(Publishing& publishing, const mcp::Confirmable<std::string>& call);
mcp::ToolResult meta_social_cancel_post(Publishing& publishing, const std::string& approval_id);

}  // namespace postdeck
