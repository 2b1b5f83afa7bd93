#pragma once
// meta_ads_compare_periods: a campaign's current period against the equally
// long period before it.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "aux_bins/spendwatch/input/dates.h"
#include "mcp/tool_result.h"

namespace spendwatch {

class MetaAdsApi;
struct CampaignPeriod;

// One cell: the current value and its change against the previous one.
// A missing value or a zero base gives no percentage at all.
std::string comparison_delta(double current, double previous, bool current_present, bool previous_present);

std::string compare_periods_report(const std::string& campaign_id, const DateRange& current_range,
                                   const DateRange& previous_range, const nlohmann::json& current_answer,
                                   const nlohmann::json& previous_answer);

mcp::ToolResult meta_ads_compare_periods(MetaAdsApi& meta, const CampaignPeriod& period);

}  // namespace spendwatch
