/*
 * Compares a campaign's real spend with what its daily budget would allow over the period, then
 * appends the anomaly lines for the same daily rows. The spend is the sum over those rows, so the
 * answer must cover exactly the dates in `period`.
 */
#include "aux_bins/spendwatch/report_pacing.h"

#include "aux_bins/spendwatch/numbers.h"
#include "aux_bins/spendwatch/report_anomalies.h"
#include "aux_bins/spendwatch/report_metrics.h"

namespace spendwatch {

std::string pacing_report(const CampaignPeriod& period, const PacingBudget& budget, const std::string& status,
                          double threshold_percent, const nlohmann::json& daily_answer) {
  const std::string dates = period.range.since + " a " + period.range.until;
  auto spend = performance_metrics(daily_answer).spend;
  // No reported spend is not the same as zero spend, so the report stops here, without the anomaly
  // section.
  if (!spend) return "Pacing de " + period.campaign_id + " — " + dates + ": Meta no devolvió gasto; no se calculó pacing.";

  // The expected spend is the budget over the whole period, whenever the campaign started.
  double daily_budget_major = budget.daily_budget_minor / static_cast<double>(budget.divisor);
  double expected = daily_budget_major * static_cast<double>(period.days);
  // A budget of 5000 minor units with divisor 100 is 50.00 a day, or 350.00 over 7 days; a spend
  // of 280 then gives 80%. Without a positive expected spend the pacing is 0, which avoids
  // dividing by zero.
  double pacing = expected > 0 ? *spend / expected * 100.0 : 0.0;
  const std::string currency = " " + budget.currency;
  return "Pacing de " + period.campaign_id + " — " + dates + " · estado: " + status + ":" +
         "\nPresupuesto diario: " + two_decimals(budget.daily_budget_minor) + " minor units = " +
         two_decimals(daily_budget_major) + currency +
         "\nGasto esperado del periodo: " + two_decimals(expected) + currency +
         "\nGasto real: " + two_decimals(*spend) + currency +
         "\nPacing: " + two_decimals(pacing) + "%" +
         "\n\nAnomalías observables:\n" + anomalies_text(anomaly_lines(threshold_percent, daily_answer, status));
}

}  // namespace spendwatch
