#pragma once
// meta_ads_roas: purchase value and purchase ROAS of one campaign, never estimated.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "mcp/tool_result.h"

namespace spendwatch {

class MetaAdsApi;
struct CampaignPeriod;

// Purchase value and ROAS of the first row.
std::string roas_report(const CampaignPeriod& period, const nlohmann::json& answer);

mcp::ToolResult meta_ads_roas(MetaAdsApi& meta, const nlohmann::json& arguments);

}  // namespace spendwatch
