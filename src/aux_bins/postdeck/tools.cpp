// postdeck's tool table: every text a client sees in the tool list, in
// listing order, beside the reader and handler each name runs.
#include "tools.h"

#include "mcp/tool_row.h"

namespace postdeck {
namespace {

using mcp::boolean;
using mcp::number;
using mcp::object;
using mcp::row;
using mcp::string_list;
using mcp::text;
using mcp::with_confirm;

// The post as the user will see it: a caption, one image (a URL, or a local
// file that only Facebook can take), and where it goes.
mcp::Schema prepare_post_schema() {
  return object(
      {{"caption", text("Caption/text to publish.")},
       {"image_url", text("Public HTTPS image URL. Required for Instagram; Facebook can also use image_path.")},
       {"image_path", text("Local image path for Facebook Page upload. Instagram still needs image_url.")},
       {"target_ids", string_list("Ids from meta_social_list_targets.")}},
      {"caption", "target_ids"});
}

}  // namespace

std::vector<mcp::Tool> tools(Publishing& publishing) {
  return {
      row("meta_social_list_targets",
          "List the connected Facebook Pages and linked Instagram Business accounts available for organic "
          "posting. Tokens are never returned.",
          object({}), publishing, mcp::no_inputs, meta_social_list_targets),
      row("meta_social_list_recent_posts",
          "Read recent organic Facebook Page and Instagram Business posts. This is read-only and never "
          "publishes or changes Meta state.",
          object({{"target_ids",
                   string_list("Optional ids from meta_social_list_targets. Omit to read every connected target.")},
                  {"limit", number("Maximum posts in the combined result (1-25, default 5).")}}),
          publishing, list_recent_posts_inputs, meta_social_list_recent_posts),
      row("meta_social_prepare_post",
          "Prepare an organic Facebook/Instagram post and return a preview plus approval_id. This never calls a "
          "Graph write endpoint. The approval_id is required for the later confirmed publish.",
          prepare_post_schema(), publishing, prepare_post_inputs, meta_social_prepare_post),
      row("meta_social_publish",
          "Publish a previously prepared organic post. This is the only write tool and requires the exact "
          "approval_id plus confirm=true after the user explicitly approves the preview.",
          object({{"approval_id", text("Opaque id returned by meta_social_prepare_post.")},
                  {"confirm", boolean("Must be true only after explicit user approval of the preview.")}},
                 {"approval_id"}),
          publishing, with_confirm(approval_id_inputs), meta_social_publish),
      row("meta_social_cancel_post", "Cancel a prepared organic post without publishing it.",
          object({{"approval_id", text()}}, {"approval_id"}), publishing, approval_id_inputs, meta_social_cancel_post),
  };
}

}  // namespace postdeck
