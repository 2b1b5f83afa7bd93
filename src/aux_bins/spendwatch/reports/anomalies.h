#pragma once
// Daily delivery anomalies: spend far from the average of the days before,
// and an active campaign that delivered nothing on its last day.
#include <string>
#include <vector>

#include <expected>

#include <nlohmann/json_fwd.hpp>

#include "aux_bins/spendwatch/reports/common.h"
#include "mcp/tool_result.h"

namespace spendwatch {

inline constexpr const char* kNoAnomalies = "Sin anomalías según este umbral.";

// What the pacing and anomaly tools read first, in this order: "campaign_id",
// "anomaly_threshold_percent", then "days" (else `default_days`).
struct DailyReportInputs {
  CampaignPeriod period;
  double threshold_percent = 0;
};
std::expected<DailyReportInputs, std::string> daily_report_inputs(const nlohmann::json& arguments,
                                                                  std::int64_t default_days);

// GET /{campaign}/insights over the period, one row per day.
GraphResult fetch_daily_insights(MetaAdsApi& meta, const CampaignPeriod& period);

// `threshold_percent` is the smallest deviation (in percent of the previous
// average) that counts; `status` is the campaign's effective status.
std::vector<std::string> anomaly_lines(double threshold_percent, const nlohmann::json& daily_answer,
                                       const std::string& status);

// The lines joined by line breaks, or the no-anomaly sentence.
std::string anomalies_text(const std::vector<std::string>& lines);

std::string anomalies_report(const CampaignPeriod& period, double threshold_percent, const nlohmann::json& daily_answer,
                             const std::string& status);

// daily_report_inputs with 30 days by default.
std::expected<DailyReportInputs, std::string> anomalies_inputs(const nlohmann::json& arguments);

mcp::ToolResult meta_ads_anomalies(MetaAdsApi& meta, const DailyReportInputs& inputs);

}  // namespace spendwatch
