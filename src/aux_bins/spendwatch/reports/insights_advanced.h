#pragma once
// meta_ads_insights_advanced: reach, frequency, costs, conversions and ROAS of
// one campaign, at campaign, ad set or ad level, with one optional breakdown.
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "aux_bins/spendwatch/reports/common.h"
#include "mcp/tool_result.h"

namespace spendwatch {

class MetaAdsApi;

struct AdvancedQuery {
  std::string level;                     // one of kLevels
  std::optional<std::string> breakdown;  // one of kBreakdowns
  std::string time_increment;            // "1" or "all_days"
};

// One line per row with reach, frequency, costs, conversions and ROAS.
std::string format_advanced_insights(const CampaignPeriod& period, const AdvancedQuery& query,
                                     const nlohmann::json& answer);

struct AdvancedInputs {
  CampaignPeriod period;
  AdvancedQuery query;
};

// "campaign_id", then "level", "breakdown" and "time_increment", then "days";
// first error wins.
std::expected<AdvancedInputs, std::string> insights_advanced_inputs(const nlohmann::json& arguments);

mcp::ToolResult meta_ads_insights_advanced(MetaAdsApi& meta, const AdvancedInputs& inputs);

}  // namespace spendwatch
