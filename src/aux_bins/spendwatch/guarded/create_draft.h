#pragma once
// meta_ads_create_draft and its preview-only twin meta_ads_preview_draft: one
// PAUSED campaign, read back to confirm the pause.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "mcp/tool_result.h"
#include "mcp/tool_row.h"

namespace spendwatch {

class MetaAdsApi;

struct DraftInputs {
  std::string account_id;  // "act_" form
  std::string campaign_name;
  std::string objective;
  std::optional<std::string> daily_budget;  // budget amount text
  std::vector<std::string> special_ad_categories;
};

// account, campaign name, objective, optional budget, categories; first error wins.
std::expected<DraftInputs, std::string> create_draft_inputs(const nlohmann::json& arguments);

mcp::ToolResult meta_ads_preview_draft(const DraftInputs& in);
mcp::ToolResult meta_ads_create_draft(MetaAdsApi& meta, const mcp::Confirmable<DraftInputs>& call);

}  // namespace spendwatch
