#pragma once
// meta_ads_create_structure_draft and its preview-only twin
// meta_ads_preview_structure_draft: campaign, ad set, link creative and ad,
// all PAUSED and read back.
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "mcp/tool_result.h"
#include "mcp/tool_row.h"

namespace spendwatch {

class MetaAdsApi;

struct StructureDraftInputs {
  std::string account_id;  // "act_" form
  std::string page_id;
  std::string campaign_name;
  std::string ad_set_name;
  std::string creative_name;
  std::string ad_name;
  std::string objective;
  std::string optimization_goal;
  std::string daily_budget;  // budget amount text
  std::vector<std::string> countries;
  std::string destination_url;
  std::string message;
  std::optional<std::string> headline;
  std::optional<std::string> description;
  std::optional<std::string> image_url;
  std::optional<std::string> call_to_action;
  std::vector<std::string> special_ad_categories;
};

// The seventeen structure fields in their order; first error wins.
std::expected<StructureDraftInputs, std::string> create_structure_draft_inputs(const nlohmann::json& arguments);

// Objects created so far, in creation order: ("campaña" | "ad set" |
// "creative" | "ad", id).
using CreatedObjects = std::vector<std::pair<std::string, std::string>>;

// The message alone when nothing was created; otherwise the message followed
// by the paused objects that stay at Meta, as "{label}={id}" joined by ", ".
std::string partial_structure_error(const std::string& message, const CreatedObjects& created);

mcp::ToolResult meta_ads_preview_structure_draft(const StructureDraftInputs& in);
mcp::ToolResult meta_ads_create_structure_draft(MetaAdsApi& meta, const mcp::Confirmable<StructureDraftInputs>& call);

}  // namespace spendwatch
