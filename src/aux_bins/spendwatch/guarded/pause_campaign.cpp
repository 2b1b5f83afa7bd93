/*
 * Switches a campaign between paused and active through one shared path, with a StatusChange
 * holding everything that differs. Each public tool passes its constant to status_tool, which
 * hands guarded_tool a preview and a write. The write posts the status, requires Meta's success
 * flag and only then reads the campaign back for the answer.
 */
#include "aux_bins/spendwatch/guarded/pause_campaign.h"

#include <string>
#include <string_view>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/guarded/guarded_tool.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "aux_bins/spendwatch/meta_ads_client.h"
#include "base/text_or.h"

namespace spendwatch {
namespace {

struct StatusChange {
  std::string_view target;  // "PAUSED" or "ACTIVE"
  std::string_view verb;    // shown in the preview
  std::string_view tool;    // the applying tool named in the preview
};

constexpr StatusChange kPause{"PAUSED", "pausar", "meta_ads_pause_campaign"};
constexpr StatusChange kResume{"ACTIVE", "reanudar", "meta_ads_resume_campaign"};

// Needs only the change and the id, so the campaign appears by id here; its name is known only
// after the read-back of a confirmed write.
std::string format_status_preview(const StatusChange& change, const std::string& campaign_id) {
  return "PREVIEW (sin cambios) — esto va a " + std::string(change.verb) + " la campaña " + campaign_id + "." +
         preview_footer("Nada cambió todavía. Si el usuario lo aprueba explícitamente, llamá " +
                        std::string(change.tool) + " otra vez con confirm=true.");
}

base::TextOr set_campaign_status(MetaAdsApi& meta, const std::string& campaign_id, std::string_view target) {
  auto answer = post_to(meta, campaign_id, {{"status", std::string(target)}});
  if (!answer) return std::unexpected(answer.error());
  // An answer without an HTTP or Graph error is not enough: unless "success" is true the write
  // ends here, before the read-back.
  if (!member_is_true(*answer, "success")) {
    return std::unexpected("Meta no confirmó el cambio de estado de la campaña.");
  }
  auto campaign = read_object(meta, campaign_id, campaign_fields::kStatus);
  // The text says that the mutation passed, so that a failed read is not taken for a failed write
  // and needlessly repeated.
  if (!campaign) return std::unexpected("la mutación pasó, pero no pude releer la campaña: " + campaign.error());
  // What Meta now reports is shown as it is, without comparing it to the target.
  return join_lines({
      "✅ " + text_member(*campaign, "name").value_or("(sin nombre)") + " — " + campaign_id,
      "status: " + text_member(*campaign, "status").value_or("?"),
      "effective_status: " + text_member(*campaign, "effective_status").value_or("?"),
      "objective: " + text_member(*campaign, "objective").value_or("?"),
  });
}

mcp::ToolResult status_tool(MetaAdsApi& meta, const mcp::Confirmable<std::string>& call, const StatusChange& change) {
  // Both lambdas hold `change` by reference. That works because guarded_tool calls them before it
  // returns and the StatusChange constants live for the whole program.
  return guarded_tool(
      meta, call, [&change](const std::string& campaign_id) { return format_status_preview(change, campaign_id); },
      [&change](MetaAdsApi& graph, const std::string& campaign_id) {
        return set_campaign_status(graph, campaign_id, change.target);
      });
}

}  // namespace

base::TextOr status_change_inputs(const nlohmann::json& arguments) {
  return required_identifier(arguments, "campaign_id");
}

mcp::ToolResult meta_ads_pause_campaign(MetaAdsApi& meta, const mcp::Confirmable<std::string>& call) {
  return status_tool(meta, call, kPause);
}

mcp::ToolResult meta_ads_resume_campaign(MetaAdsApi& meta, const mcp::Confirmable<std::string>& call) {
  return status_tool(meta, call, kResume);
}

}  // namespace spendwatch
