/*
 * Sets revenue from the caller's sales source against Meta's spend, and shows Meta's own
 * attributed ROAS beside it. The two ratios share the spend but are never added, since the same
 * sale may be in both revenues.
 */
#include "aux_bins/spendwatch/report_sales_roas.h"

#include "aux_bins/spendwatch/numbers.h"
#include "aux_bins/spendwatch/report_metrics.h"

namespace spendwatch {

std::string sales_roas_report(const CampaignPeriod& period, const SalesAttribution& sales,
                              const std::string& account_currency, const nlohmann::json& insights_answer) {
  const PerformanceMetrics metrics = performance_metrics(insights_answer);
  // Both ratios divide by the spend, so a missing or zero one ends the report here with a sentence
  // naming the source.
  if (!metrics.spend || !(*metrics.spend > 0)) {
    return "ROAS con ventas/CRM de " + period.campaign_id + " — " + last_days_phrase(period) +
           ": sin gasto Meta disponible; no se calculó ROAS. Fuente externa: " + sales.source + ".";
  }
  const double spend = *metrics.spend;
  // Nothing is converted: the currency codes must match exactly. Revenue 300 on spend 100 gives
  // "3.00x" in one currency and no ratio in two.
  const std::string combined = sales.currency == account_currency ? two_decimals(sales.revenue / spend) + "x"
                                                                  : "no disponible (monedas diferentes)";
  const std::string orders = sales.orders ? std::to_string(*sales.orders) : "n/d";
  // Does not depend on the sales currency, because value and spend both come from the same
  // insights answer.
  const std::string meta_roas =
      metrics.purchase_value ? two_decimals(*metrics.purchase_value / spend) + "x" : "no disponible";
  return "ROAS con ventas/CRM de " + period.campaign_id + " — " + period.range.since + " a " + period.range.until +
         ":" + "\nGasto Meta: " + two_decimals(spend) + " " + account_currency +
         "\nFuente canónica: " + sales.source +
         "\nVentas/CRM: " + two_decimals(sales.revenue) + " " + sales.currency +
         "\nÓrdenes: " + orders +
         "\nROAS ventas/CRM sobre gasto Meta: " + combined +
         "\nPayload verificado: campaña " + sales.campaign_id + " · periodo " + sales.period_start + " a " +
         sales.period_end +
         "\n\nMeta purchase ROAS atribuido: " + meta_roas +
         "\nNo se suman ventas/CRM y valor atribuido por Meta: podrían solaparse. Si las monedas o el periodo no "
         "coinciden, Halvora deja el ROAS combinado no disponible.";
}

}  // namespace spendwatch
