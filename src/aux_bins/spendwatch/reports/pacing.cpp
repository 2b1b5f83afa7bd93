/*
 * Measures how far a campaign's real spend is from its daily budget times the days of the period,
 * and adds the anomalies found in the same daily rows. The pacing function collects the inputs in
 * a chain: the campaign snapshot gives the budget and the account, the account gives the currency,
 * and the currency gives the divisor. The first step that fails ends the chain with its message.
 * pacing_report then works only on the collected values and makes no request.
 */
#include "aux_bins/spendwatch/reports/pacing.h"

#include <cmath>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/identifiers.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "aux_bins/spendwatch/input/money.h"
#include "aux_bins/spendwatch/reports/anomalies.h"
#include "aux_bins/spendwatch/reports/common.h"
#include "base/text_or.h"

namespace spendwatch {
namespace {

// The snapshot's daily budget in minor units; a campaign with only a
// lifetime budget has none and cannot be paced.
std::expected<double, std::string> snapshot_daily_budget(const nlohmann::json& snapshot) {
  auto budget = numeric_member(snapshot, "daily_budget");
  // Zero is refused along with negative and non-finite budgets, because the expected spend built
  // from it is the divisor of the pacing percentage.
  if (!budget || !std::isfinite(*budget) || !(*budget > 0)) {
    return std::unexpected("Meta no devolvió daily_budget para esta campaña");
  }
  return *budget;
}

base::TextOr snapshot_account(const nlohmann::json& snapshot) {
  auto account_id = text_member(snapshot, "account_id");
  // The id comes from Meta's answer but is still checked, since it is used next to ask for the
  // account's currency.
  if (!account_id || !is_identifier(*account_id)) {
    return std::unexpected("Meta no devolvió un account_id válido para pacing");
  }
  return normalize_ad_account_id(*account_id);
}

base::TextOr pacing(MetaAdsApi& meta, const DailyReportInputs& inputs) {
  const DailyReportInputs* in = &inputs;
  auto snapshot = fetch_campaign_snapshot(meta, in->period.campaign_id);
  if (!snapshot) return std::unexpected(snapshot.error());
  PacingBudget budget;
  auto daily_budget = snapshot_daily_budget(*snapshot);
  if (!daily_budget) return std::unexpected(daily_budget.error());
  budget.daily_budget_minor = *daily_budget;
  auto account = snapshot_account(*snapshot);
  if (!account) return std::unexpected(account.error());
  auto currency = account_currency(meta, *account);
  if (!currency) return std::unexpected(currency.error());
  auto divisor = currency_minor_unit_divisor(*currency);
  // An unknown currency stops here and does not fall back to the default divisor of 100 in
  // PacingBudget, which could scale the expected spend wrongly.
  if (!divisor) return std::unexpected("no se conoce la cantidad de decimales de la moneda de Meta");
  budget.divisor = *divisor;
  budget.currency = *currency;

  // The insights are read last, so a campaign that cannot be paced costs no insights request.
  auto daily = fetch_daily_insights(meta, in->period);
  if (!daily) return std::unexpected(daily.error());
  return pacing_report(in->period, budget, campaign_status(*snapshot), in->threshold_percent, *daily);
}

}  // namespace

std::string pacing_report(const CampaignPeriod& period, const PacingBudget& budget, const std::string& status,
                          double threshold_percent, const nlohmann::json& daily_answer) {
  const std::string dates = period.range.since + " a " + period.range.until;
  auto spend = performance_metrics(daily_answer).spend;
  // Only an absent spend ends here; a reported spend of 0 goes on and prints a pacing of 0.00%.
  if (!spend)
    return "Pacing de " + period.campaign_id + " — " + dates + ": Meta no devolvió gasto; no se calculó pacing.";

  // The expected spend is the budget over the whole period, whenever the campaign started.
  double daily_budget_major = budget.daily_budget_minor / static_cast<double>(budget.divisor);
  double expected = daily_budget_major * static_cast<double>(period.days);
  // The guard avoids a division by zero when this function is called with a zero budget or day
  // count.
  double pacing = expected > 0 ? *spend / expected * 100.0 : 0.0;
  const std::string currency = " " + budget.currency;
  return "Pacing de " + period.campaign_id + " — " + dates + " · estado: " + status + ":" +
         "\nPresupuesto diario: " + two_decimals(budget.daily_budget_minor) +
         " minor units = " + two_decimals(daily_budget_major) + currency +
         "\nGasto esperado del periodo: " + two_decimals(expected) + currency +
         "\nGasto real: " + two_decimals(*spend) + currency + "\nPacing: " + two_decimals(pacing) + "%" +
         "\n\nAnomalías observables:\n" + anomalies_text(anomaly_lines(threshold_percent, daily_answer, status));
}

std::expected<DailyReportInputs, std::string> pacing_inputs(const nlohmann::json& arguments) {
  return daily_report_inputs(arguments, kDefaultPacingDays);
}

mcp::ToolResult meta_ads_pacing(MetaAdsApi& meta, const DailyReportInputs& inputs) {
  return mcp::text_or_error(pacing(meta, inputs));
}

}  // namespace spendwatch
