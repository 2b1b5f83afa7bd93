// Reports over time: period comparison, budget pacing and daily anomalies.
#include <cmath>
#include <expected>
#include <string>

#include "aux_bins/spendwatch/arguments.h"
#include "aux_bins/spendwatch/identifiers.h"
#include "aux_bins/spendwatch/labels.h"
#include "aux_bins/spendwatch/money.h"
#include "aux_bins/spendwatch/numbers.h"
#include "aux_bins/spendwatch/report_anomalies.h"
#include "aux_bins/spendwatch/report_comparison.h"
#include "aux_bins/spendwatch/report_pacing.h"
#include "aux_bins/spendwatch/report_period.h"
#include "aux_bins/spendwatch/tools.h"

namespace spendwatch {
namespace {

using Report = std::expected<std::string, std::string>;

// Makes two requests for the same campaign, the current period first. If either fails, its error
// text becomes the result, since a report built from one answer would show a failed request as if
// Meta had no data.
Report compare_periods(HttpMetaAds& meta, const nlohmann::json& arguments) {
  auto period = campaign_period(arguments, kDefaultDays);
  if (!period) return std::unexpected(period.error());
  const DateRange previous = previous_period(*period);
  auto current_answer =
      fetch_insights_period(meta, period->campaign_id, period->range.since, period->range.until, false);
  if (!current_answer) return std::unexpected(current_answer.error());
  auto previous_answer = fetch_insights_period(meta, period->campaign_id, previous.since, previous.until, false);
  if (!previous_answer) return std::unexpected(previous_answer.error());
  return compare_periods_report(period->campaign_id, period->range, previous, *current_answer, *previous_answer);
}

// The snapshot's daily budget in minor units; a campaign with only a
// lifetime budget has none and cannot be paced.
std::expected<double, std::string> snapshot_daily_budget(const nlohmann::json& snapshot) {
  auto budget = numeric_member(snapshot, "daily_budget");
  // The finiteness test and the negated comparison together refuse zero, negative, NaN and
  // infinite budgets, in addition to an absent one.
  if (!budget || !std::isfinite(*budget) || !(*budget > 0)) {
    return std::unexpected("Meta no devolvió daily_budget para esta campaña");
  }
  return *budget;
}

// The identifier is checked before it is normalized, so a malformed value from the answer ends the
// report here and is not used in the currency lookup.
std::expected<std::string, std::string> snapshot_account(const nlohmann::json& snapshot) {
  auto account_id = text_member(snapshot, "account_id");
  if (!account_id || !is_identifier(*account_id)) {
    return std::unexpected("Meta no devolvió un account_id válido para pacing");
  }
  return normalize_ad_account_id(*account_id);
}

// Runs in three stages: arguments, then budget and currency, then daily insights. Each stage
// returns the first error it meets, so the order decides which message a caller with several
// problems sees.
Report pacing(HttpMetaAds& meta, const nlohmann::json& arguments) {
  // Read here for its error alone; later steps use period->campaign_id. Checking it first reports
  // a bad campaign before a bad threshold.
  auto campaign_id = campaign_id_argument(arguments);
  if (!campaign_id) return std::unexpected(campaign_id.error());
  auto threshold = anomaly_threshold(arguments);
  if (!threshold) return std::unexpected(threshold.error());
  auto period = campaign_period(arguments, kDefaultPacingDays);
  if (!period) return std::unexpected(period.error());

  // All arguments have been accepted by now, so an invalid call costs no Graph request.
  auto snapshot = fetch_campaign_snapshot(meta, period->campaign_id);
  if (!snapshot) return std::unexpected(snapshot.error());
  PacingBudget budget;
  auto daily_budget = snapshot_daily_budget(*snapshot);
  if (!daily_budget) return std::unexpected(daily_budget.error());
  budget.daily_budget_minor = *daily_budget;
  auto account = snapshot_account(*snapshot);
  if (!account) return std::unexpected(account.error());
  auto currency = account_currency(meta, *account);
  if (!currency) return std::unexpected(currency.error());
  // The budget is in minor units and needs the currency's divisor: 5000 with a divisor of 100 is
  // 50.00, but with a divisor of 1 it is 5000. An unknown currency therefore stops the report
  // instead of falling back to a default.
  auto divisor = currency_minor_unit_divisor(*currency);
  if (!divisor) return std::unexpected("no se conoce la cantidad de decimales de la moneda de Meta");
  budget.divisor = *divisor;
  budget.currency = *currency;

  // Fetched last, so a campaign without a usable daily budget ends before this request. The final
  // true asks for daily rows, where compare_periods passes false.
  auto daily = fetch_insights_period(meta, period->campaign_id, period->range.since, period->range.until, true);
  if (!daily) return std::unexpected(daily.error());
  return pacing_report(*period, budget, campaign_status(*snapshot), *threshold, *daily);
}

// Checks arguments in the same order as pacing, but needs no budget or currency: the snapshot is
// used just for the campaign status.
Report anomalies(HttpMetaAds& meta, const nlohmann::json& arguments) {
  auto campaign_id = campaign_id_argument(arguments);
  if (!campaign_id) return std::unexpected(campaign_id.error());
  auto threshold = anomaly_threshold(arguments);
  if (!threshold) return std::unexpected(threshold.error());
  auto period = campaign_period(arguments, kDefaultDays);
  if (!period) return std::unexpected(period.error());

  auto snapshot = fetch_campaign_snapshot(meta, period->campaign_id);
  if (!snapshot) return std::unexpected(snapshot.error());
  auto daily = fetch_insights_period(meta, period->campaign_id, period->range.since, period->range.until, true);
  if (!daily) return std::unexpected(daily.error());
  return anomalies_report(*period, *threshold, *daily, campaign_status(*snapshot));
}

}  // namespace

// Error texts from the steps above arrive here unchanged, and report_result turns either outcome
// into the tool's JSON answer.
nlohmann::json meta_ads_compare_periods(HttpMetaAds& meta, const nlohmann::json& arguments) {
  return report_result(compare_periods(meta, arguments));
}

nlohmann::json meta_ads_pacing(HttpMetaAds& meta, const nlohmann::json& arguments) {
  return report_result(pacing(meta, arguments));
}

nlohmann::json meta_ads_anomalies(HttpMetaAds& meta, const nlohmann::json& arguments) {
  return report_result(anomalies(meta, arguments));
}

}  // namespace spendwatch
