#pragma once
// Budget pacing: actual spend against the daily budget times the day count.
#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "aux_bins/spendwatch/reports/anomalies.h"
#include "mcp/tool_result.h"

namespace spendwatch {

class MetaAdsApi;
struct CampaignPeriod;

struct PacingBudget {
  double daily_budget_minor = 0;  // as Meta holds it, in minor units
  std::uint32_t divisor = 100;    // minor units per major unit of `currency`
  std::string currency;
};

// The pacing text with the anomalies of the daily rows, or the no-spend
// sentence when Meta reported no spend at all.
std::string pacing_report(const CampaignPeriod& period, const PacingBudget& budget, const std::string& status,
                          double threshold_percent, const nlohmann::json& daily_answer);

// daily_report_inputs with 7 days by default.
std::expected<DailyReportInputs, std::string> pacing_inputs(const nlohmann::json& arguments);

mcp::ToolResult meta_ads_pacing(MetaAdsApi& meta, const DailyReportInputs& inputs);

}  // namespace spendwatch
