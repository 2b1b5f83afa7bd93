/*
 * Turns the daily rows of an insights answer into bullet lines for days of unusual spend, plus one
 * for an active campaign whose last day delivered nothing. Rows must arrive in date order, since
 * "earlier" means a lower index and the last row is taken as the last day; nothing here sorts
 * them. anomalies_report puts a title and a closing note around the joined lines.
 */
#include "aux_bins/spendwatch/report_anomalies.h"

#include <cmath>
#include <optional>

#include "aux_bins/spendwatch/numbers.h"
#include "aux_bins/spendwatch/report_metrics.h"

namespace spendwatch {
namespace {

// A day whose spend deviates from the mean of the finite spends before it.
std::optional<std::string> spend_deviation_line(double threshold_percent, const nlohmann::json& rows,
                                                std::size_t index) {
  auto spend = numeric_member(rows[index], "spend");
  if (!spend) return std::nullopt;
  double sum = 0;
  std::size_t counted = 0;
  for (std::size_t i = 0; i < index; ++i) {
    auto earlier = numeric_member(rows[i], "spend");
    // One NaN or infinity in the sum would spoil the average for this day, so such values are left
    // out as well.
    if (!earlier || !std::isfinite(*earlier)) continue;  // a day without spend is not a day of zero spend
    sum += *earlier;
    ++counted;
  }
  if (counted == 0) return std::nullopt;
  double average = sum / static_cast<double>(counted);
  // A zero average offers no base for a percentage. The negated comparison also turns away NaN.
  if (!(average > 0)) return std::nullopt;
  double change = (*spend - average) / average * 100.0;
  // Deviations count in both directions. With earlier spends of 100 and 200 the average is 150, so
  // a spend of 300 is +100% and a spend of 75 is -50%; a threshold of 50 reports both.
  if (!(std::fabs(*spend - average) / average * 100.0 >= threshold_percent)) return std::nullopt;
  return "• " + text_member(rows[index], "date_start").value_or("fecha desconocida") + ": gasto " +
         two_decimals(*spend) + ", promedio previo " + two_decimals(average) + " (" + signed_two_decimals(change) +
         "%)";
}

bool delivered_nothing(const nlohmann::json& row) {
  auto impressions = numeric_member(row, "impressions");
  auto spend = numeric_member(row, "spend");
  // A missing value counts as nothing delivered here, whereas the average above skips it. Both
  // metrics must be missing or not positive: spend without impressions still counts as delivery.
  return (!impressions || *impressions <= 0) && (!spend || *spend <= 0);
}

}  // namespace

std::vector<std::string> anomaly_lines(double threshold_percent, const nlohmann::json& daily_answer,
                                       const std::string& status) {
  const nlohmann::json& rows = answer_rows(daily_answer);
  std::vector<std::string> lines;
  // Starts at the second row because the first has no earlier day to be compared with.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (auto line = spend_deviation_line(threshold_percent, rows, i)) lines.push_back(std::move(*line));
  }
  // The emptiness test must come before rows.back(), which needs at least one row.
  if (status == "ACTIVE" && !rows.empty() && delivered_nothing(rows.back())) {
    lines.emplace_back("• último día: campaña ACTIVE sin impresiones ni gasto reportado");
  }
  return lines;
}

std::string anomalies_text(const std::vector<std::string>& lines) {
  // An answer without rows also ends here, so it reads the same as a period with no deviation.
  if (lines.empty()) return kNoAnomalies;
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "\n";
    text += line;
  }
  return text;
}

std::string anomalies_report(const CampaignPeriod& period, double threshold_percent, const nlohmann::json& daily_answer,
                             const std::string& status) {
  return "Anomalías de " + period.campaign_id + " — " + period.range.since + " a " + period.range.until +
         " · umbral: " + two_decimals(threshold_percent) + "%:\n" +
         anomalies_text(anomaly_lines(threshold_percent, daily_answer, status)) +
         "\n\nEsto señala desviaciones observables, no determina su causa.";
}

}  // namespace spendwatch
