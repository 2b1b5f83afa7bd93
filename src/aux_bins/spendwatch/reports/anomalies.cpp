/*
 * Turns a campaign's daily insight rows into a list of unusual days. Arguments become
 * DailyReportInputs, then the campaign snapshot supplies the status and a second request supplies
 * the rows. Each row's spend is held against the mean of the rows before it, and the last row is
 * also checked for a lack of delivery. The calculation treats row order as day order, so the rows
 * must run from oldest to newest.
 */
#include "aux_bins/spendwatch/reports/anomalies.h"

#include <cmath>
#include <optional>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "aux_bins/spendwatch/reports/common.h"
#include "base/text_or.h"

namespace spendwatch {
namespace {

// A day whose spend deviates from the mean of the finite spends before it.
std::optional<std::string> spend_deviation_line(double threshold_percent, const AnswerRows& rows, std::size_t index) {
  auto spend = numeric_member(*rows[index], "spend");
  if (!spend) return std::nullopt;
  double sum = 0;
  std::size_t counted = 0;
  // The baseline is the whole prefix of earlier rows, not a sliding window, so earlier spikes stay
  // in the average for later days.
  for (std::size_t i = 0; i < index; ++i) {
    auto earlier = numeric_member(*rows[i], "spend");
    if (!earlier || !std::isfinite(*earlier)) continue;  // a day without spend is not a day of zero spend
    sum += *earlier;
    ++counted;
  }
  if (counted == 0) return std::nullopt;
  double average = sum / static_cast<double>(counted);
  // A campaign that has spent nothing so far has no base for a percentage; this also keeps the
  // divisions below from dividing by zero.
  if (!(average > 0)) return std::nullopt;
  double change = (*spend - average) / average * 100.0;
  // The threshold is inclusive and applies in both directions. With earlier spends of 100 and 120
  // the average is 110, so a spend of 55 is a change of -50% and is listed at a threshold of 50.
  // The negated comparison also drops a NaN spend.
  if (!(std::fabs(*spend - average) / average * 100.0 >= threshold_percent)) return std::nullopt;
  return "• " + text_member(*rows[index], "date_start").value_or("fecha desconocida") + ": gasto " +
         two_decimals(*spend) + ", promedio previo " + two_decimals(average) + " (" + signed_two_decimals(change) +
         "%)";
}

// Missing values count as nothing delivered here, unlike in the average above, where a day without
// spend is skipped.
bool delivered_nothing(const nlohmann::json& row) {
  auto impressions = numeric_member(row, "impressions");
  auto spend = numeric_member(row, "spend");
  return (!impressions || *impressions <= 0) && (!spend || *spend <= 0);
}

base::TextOr anomalies(MetaAdsApi& meta, const DailyReportInputs& inputs) {
  const DailyReportInputs* in = &inputs;
  auto snapshot = fetch_campaign_snapshot(meta, in->period.campaign_id);
  if (!snapshot) return std::unexpected(snapshot.error());
  auto daily = fetch_daily_insights(meta, in->period);
  if (!daily) return std::unexpected(daily.error());
  return anomalies_report(in->period, in->threshold_percent, *daily, campaign_status(*snapshot));
}

}  // namespace

std::expected<DailyReportInputs, std::string> daily_report_inputs(const nlohmann::json& arguments,
                                                                  std::int64_t default_days) {
  DailyReportInputs in;
  InOrder steps;
  std::string campaign_id;
  // campaign_id is taken into a local that is then dropped, because campaign_period reads it
  // again. Without this first step the threshold would be read before the campaign.
  steps.take(campaign_id, campaign_id_argument, arguments)
      .take(in.threshold_percent, anomaly_threshold, arguments)
      .take(in.period, campaign_period, arguments, default_days);
  return steps.result(std::move(in));
}

GraphResult fetch_daily_insights(MetaAdsApi& meta, const CampaignPeriod& period) {
  // The increment of one day matters: anomaly_lines treats each row as a day, and a single total
  // row would leave it nothing to compare.
  return fetch_insights(meta, period.campaign_id, kPeriodInsightFields, period.range, {{"time_increment", "1"}});
}

std::vector<std::string> anomaly_lines(double threshold_percent, const nlohmann::json& daily_answer,
                                       const std::string& status) {
  const AnswerRows rows = answer_rows(daily_answer);
  std::vector<std::string> lines;
  // Starts at the second row, since the first has no earlier day to be measured against.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (auto line = spend_deviation_line(threshold_percent, rows, i)) lines.push_back(std::move(*line));
  }
  // The empty check must precede rows.back(). A paused campaign is expected to deliver nothing, so
  // only the ACTIVE status makes this an anomaly.
  if (status == "ACTIVE" && !rows.empty() && delivered_nothing(*rows.back())) {
    lines.emplace_back("• último día: campaña ACTIVE sin impresiones ni gasto reportado");
  }
  return lines;
}

std::string anomalies_text(const std::vector<std::string>& lines) {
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

std::expected<DailyReportInputs, std::string> anomalies_inputs(const nlohmann::json& arguments) {
  return daily_report_inputs(arguments, kDefaultDays);
}

mcp::ToolResult meta_ads_anomalies(MetaAdsApi& meta, const DailyReportInputs& inputs) {
  return mcp::text_or_error(anomalies(meta, inputs));
}

}  // namespace spendwatch
