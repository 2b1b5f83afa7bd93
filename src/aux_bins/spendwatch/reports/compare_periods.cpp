/*
 * Compares a campaign's totals over its current period with those of the period just before it.
 * Two insights calls supply the answers, performance_metrics reduces each to optional sums, and
 * each metric becomes one text cell with the current value and its percentage change. Presence is
 * carried alongside the numbers, so a metric that is missing on either side is shown as
 * unavailable and not as a drop to zero.
 */
#include "aux_bins/spendwatch/reports/compare_periods.h"

#include <cmath>
#include <limits>
#include <optional>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "aux_bins/spendwatch/reports/common.h"
#include "base/text_or.h"

namespace spendwatch {
namespace {

// Attributed ROAS of a period: only with spend above zero and a purchase value.
std::optional<double> period_roas(const PerformanceMetrics& metrics) {
  // Works on the period's sums, so days weigh in by their spend: values of 10 and 90 on spends of
  // 10 and 40 give 100 / 50 = 2, not the mean of the daily ratios.
  if (!metrics.spend || !metrics.purchase_value || !(*metrics.spend > 0)) return std::nullopt;
  return *metrics.purchase_value / *metrics.spend;
}

std::string delta_cell(std::optional<double> current, std::optional<double> previous) {
  // The zeros are only fillers for the plain double parameters; comparison_delta tests the
  // presence flags before it looks at the numbers.
  return comparison_delta(current.value_or(0), previous.value_or(0), current.has_value(), previous.has_value());
}

// Both answers are required; the first failed call's error is returned and the report is not
// built.
base::TextOr compare_periods(MetaAdsApi& meta, const CampaignPeriod& current) {
  const CampaignPeriod* period = &current;
  const DateRange previous = previous_period(*period);
  auto current_answer = fetch_insights(meta, period->campaign_id, kPeriodInsightFields, period->range);
  if (!current_answer) return std::unexpected(current_answer.error());
  auto previous_answer = fetch_insights(meta, period->campaign_id, kPeriodInsightFields, previous);
  if (!previous_answer) return std::unexpected(previous_answer.error());
  return compare_periods_report(period->campaign_id, period->range, previous, *current_answer, *previous_answer);
}

}  // namespace

std::string comparison_delta(double current, double previous, bool current_present, bool previous_present) {
  if (!current_present || !previous_present) return "n/d (falta uno de los periodos)";
  // A base this close to zero would give an infinite or meaningless percentage, so the current
  // value is printed without one.
  if (std::fabs(previous) < std::numeric_limits<double>::epsilon()) {
    return two_decimals(current) + " (variación % n/d: base 0)";
  }
  // The change is relative to the previous value: 150 after 120 is 30 / 120, or 25%.
  double change = (current - previous) / previous * 100.0;
  return two_decimals(current) + " (" + signed_two_decimals(change) + "%)";
}

std::string compare_periods_report(const std::string& campaign_id, const DateRange& current_range,
                                   const DateRange& previous_range, const nlohmann::json& current_answer,
                                   const nlohmann::json& previous_answer) {
  const PerformanceMetrics current = performance_metrics(current_answer);
  const PerformanceMetrics previous = performance_metrics(previous_answer);
  // ROAS goes through the same cell as the other metrics, so its percentage is the relative change
  // of the ratio: from 2 to 3 is 50%.
  return "Comparación de " + campaign_id + " — periodo actual " + current_range.since + " a " + current_range.until +
         " vs. periodo anterior " + previous_range.since + " a " + previous_range.until + ":" +
         "\nGasto: " + delta_cell(current.spend, previous.spend) +
         "\nImpresiones: " + delta_cell(current.impressions, previous.impressions) +
         "\nClics: " + delta_cell(current.clicks, previous.clicks) +
         "\nCompras atribuidas: " + delta_cell(current.purchases, previous.purchases) +
         "\nValor de compras atribuido: " + delta_cell(current.purchase_value, previous.purchase_value) +
         "\nROAS atribuido: " + delta_cell(period_roas(current), period_roas(previous)) +
         "\n\nLa variación es actual vs. anterior; si la base es 0 o falta un dato, la variación porcentual queda no "
         "disponible.";
}

mcp::ToolResult meta_ads_compare_periods(MetaAdsApi& meta, const CampaignPeriod& period) {
  return mcp::text_or_error(compare_periods(meta, period));
}

}  // namespace spendwatch
