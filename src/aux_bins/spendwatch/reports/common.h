#pragma once
// What the reading tools share: the campaign and period a report is about,
// the sums over insight rows, a few value texts, and the report as a tool result.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "aux_bins/spendwatch/input/dates.h"
#include "aux_bins/spendwatch/meta_ads_client.h"
#include "base/text_or.h"
#include "mcp/tool_result.h"

namespace spendwatch {

struct CampaignPeriod {
  std::string campaign_id;
  std::int64_t days = 0;   // the clamped day count
  DateRange range;         // `days` days ending today (UTC)
  std::int64_t today = 0;  // the day number `range` ends on, read once from the clock
};

// "últimos {days} días ({since} a {until})"
std::string last_days_phrase(const CampaignPeriod& period);

// "campaign_id" by required_identifier.
base::TextOr campaign_id_argument(const nlohmann::json& arguments);

// campaign_id_argument, "days" clamped (else `default_days`),
// and the period ending today.
std::expected<CampaignPeriod, std::string> campaign_period(const nlohmann::json& arguments, std::int64_t default_days);

// campaign_period with the default of 30 days: the inputs of the reports
// about one campaign's last days.
std::expected<CampaignPeriod, std::string> report_period_inputs(const nlohmann::json& arguments);

// The equally long period that ends the day before `period` starts, from the
// same clock reading, so that the two never overlap or leave a gap.
DateRange previous_period(const CampaignPeriod& period);

// A report of one Graph read: GET `path` with "fields" = `fields`, then
// `format` of the answer.
mcp::ToolResult read_report(MetaAdsApi& meta, const GraphPath& path, const char* fields,
                            std::string (*format)(const nlohmann::json&));

// A report from one insights call: the call with `fields` over the period,
// then `format` of the answer.
mcp::ToolResult one_call_report(MetaAdsApi& meta, const CampaignPeriod& period, const char* fields,
                                std::string (*format)(const CampaignPeriod&, const nlohmann::json&));

// Sums over all rows of one insights answer. Each sum is present when at
// least one row gave a finite value for it; missing values are never zero.
struct PerformanceMetrics {
  std::optional<double> spend;
  std::optional<double> impressions;
  std::optional<double> clicks;
  std::optional<double> purchases;       // purchase actions
  std::optional<double> purchase_value;  // attributed purchase value
};

PerformanceMetrics performance_metrics(const nlohmann::json& answer);

inline constexpr const char* kNoActivity = "Sin actividad registrada en este periodo.";
inline constexpr const char* kRoasNotReported = "no disponible (Meta no devolvió valor de compra)";

// Two-decimal text of a value, or `fallback` when there is none.
std::string two_decimals_or(std::optional<double> value, const std::string& fallback);
// "{roas}x", or kRoasNotReported when Meta gave nothing to compute it from.
std::string roas_text(std::optional<double> roas);

}  // namespace spendwatch
