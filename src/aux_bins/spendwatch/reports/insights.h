#pragma once
// meta_ads_insights and meta_ads_roas: one campaign's totals over a period,
// one insights call each, read from the first row.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "mcp/tool_result.h"

namespace spendwatch {

class MetaAdsApi;
struct CampaignPeriod;

// Spend, impressions, clicks and CTR of the first row, as Meta's texts.
std::string basic_insights_report(const CampaignPeriod& period, const nlohmann::json& answer);
mcp::ToolResult meta_ads_insights(MetaAdsApi& meta, const CampaignPeriod& period);

// Purchase value and ROAS of the first row, never estimated.
std::string roas_report(const CampaignPeriod& period, const nlohmann::json& answer);
mcp::ToolResult meta_ads_roas(MetaAdsApi& meta, const CampaignPeriod& period);

}  // namespace spendwatch
