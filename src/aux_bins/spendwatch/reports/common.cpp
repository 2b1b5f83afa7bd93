/*
 * Provides the steps that the campaign reports share. campaign_period turns arguments into a
 * validated campaign and a date range, the two report helpers run one Graph read and pass the
 * answer to a formatter, and performance_metrics reduces an answer to totals. Absent numbers stay
 * empty optionals through the sums, and the text helpers turn them into a fallback phrase at the
 * end.
 */
#include "aux_bins/spendwatch/reports/common.h"

#include <cmath>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "base/text_or.h"
#include "mcp/tool_result.h"

namespace spendwatch {
namespace {

// The sum stays empty until the first finite value arrives, which separates "not reported" from a
// real zero: nothing, 3 and 4 give 7, while nothing alone gives an empty sum.
void add_finite(std::optional<double>& sum, std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return;
  sum = sum ? *sum + *value : *value;
}

}  // namespace

std::string last_days_phrase(const CampaignPeriod& period) {
  return "últimos " + std::to_string(period.days) + " días (" + period.range.since + " a " + period.range.until + ")";
}

base::TextOr campaign_id_argument(const nlohmann::json& arguments) {
  return required_identifier(arguments, "campaign_id");
}

std::expected<CampaignPeriod, std::string> campaign_period(const nlohmann::json& arguments, std::int64_t default_days) {
  auto campaign_id = campaign_id_argument(arguments);
  if (!campaign_id) return std::unexpected(campaign_id.error());
  CampaignPeriod period;
  period.campaign_id = std::move(*campaign_id);
  period.days = clamp_days(arguments, default_days);
  // The clock reading is kept in the period so that previous_period can count from the same day
  // even if midnight UTC passes in between.
  period.today = today_day_number();
  period.range = date_range_with_offset_from(period.today, period.days, 0);
  return period;
}

std::expected<CampaignPeriod, std::string> report_period_inputs(const nlohmann::json& arguments) {
  return campaign_period(arguments, kDefaultDays);
}

DateRange previous_period(const CampaignPeriod& period) {
  // Shifting by the period's own length makes the ranges adjacent. With 7 days, the current range
  // covers today back to 6 days ago, and this one covers 7 to 13 days ago.
  return date_range_with_offset_from(period.today, period.days, period.days);
}

mcp::ToolResult read_report(MetaAdsApi& meta, const GraphPath& path, const char* fields,
                            std::string (*format)(const nlohmann::json&)) {
  auto answer = meta.request(Method::get, path, {{"fields", fields}});
  if (!answer) return mcp::text_error(answer.error());
  return mcp::text_or_error(format(*answer));
}

mcp::ToolResult one_call_report(MetaAdsApi& meta, const CampaignPeriod& period, const char* fields,
                                std::string (*format)(const CampaignPeriod&, const nlohmann::json&)) {
  // `fields` must name what `format` reads, because a field that was not requested looks to the
  // formatter like one Meta did not report.
  auto answer = fetch_insights(meta, period.campaign_id, fields, period.range);
  if (!answer) return mcp::text_error(answer.error());
  return mcp::text_or_error(format(period, *answer));
}

PerformanceMetrics performance_metrics(const nlohmann::json& answer) {
  PerformanceMetrics metrics;
  for (const nlohmann::json* row : answer_rows(answer)) {
    add_finite(metrics.spend, numeric_member(*row, "spend"));
    add_finite(metrics.impressions, numeric_member(*row, "impressions"));
    add_finite(metrics.clicks, numeric_member(*row, "clicks"));
    add_finite(metrics.purchases, action_value(*row, "actions"));
    add_finite(metrics.purchase_value, purchase_value(*row));
  }
  return metrics;
}

std::string two_decimals_or(std::optional<double> value, const std::string& fallback) {
  return value ? two_decimals(*value) : fallback;
}

std::string roas_text(std::optional<double> roas) {
  return roas ? two_decimals(*roas) + "x" : std::string(kRoasNotReported);
}

}  // namespace spendwatch
