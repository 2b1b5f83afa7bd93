#pragma once
// meta_ads_list_campaigns: active and paused campaigns of one account, or of
// every account the user manages.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "mcp/tool_result.h"

namespace spendwatch {

class MetaAdsApi;

// One block of campaigns under `label` (an account id or name); budgets in
// minor units exactly as Meta sends them.
std::string format_campaigns(const std::string& label, const nlohmann::json& answer);

struct CampaignListing {
  std::int64_t limit = 25;                // "limit" clamped to 1..50, else 25
  std::optional<std::string> account_id;  // "account_id" when not blank; else every account
};

std::expected<CampaignListing, std::string> list_campaigns_inputs(const nlohmann::json& arguments);

mcp::ToolResult meta_ads_list_campaigns(MetaAdsApi& meta, const CampaignListing& listing);

}  // namespace spendwatch
