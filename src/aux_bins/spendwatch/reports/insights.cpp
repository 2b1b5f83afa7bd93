/*
 * Formats two single-campaign summaries, basic metrics and ROAS. Both tools hand one_call_report a
 * field list and a formatter, and that helper makes the request and returns any error. The
 * formatters read only the first row, which fits a request that asks for no daily split.
 */
#include "aux_bins/spendwatch/reports/insights.h"

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/reports/common.h"

namespace spendwatch {

std::string basic_insights_report(const CampaignPeriod& period, const nlohmann::json& answer) {
  std::string text = "Métricas de la campaña " + period.campaign_id + " — " + last_days_phrase(period) + ":\n";
  const AnswerRows rows = answer_rows(answer);
  if (rows.empty()) return text + kNoActivity;
  const nlohmann::json& row = *rows.front();
  // A metric absent from an existing row is printed as "0", while an answer without rows has
  // already returned kNoActivity.
  auto value = [&row](const char* key) { return text_member(row, key).value_or("0"); };
  return text + "Gasto: " + value("spend") + "\nImpresiones: " + value("impressions") + "\nClics: " + value("clicks") +
         "\nCTR: " + value("ctr") + "%";
}

mcp::ToolResult meta_ads_insights(MetaAdsApi& meta, const CampaignPeriod& period) {
  return one_call_report(meta, period, "spend,impressions,clicks,ctr", basic_insights_report);
}

std::string roas_report(const CampaignPeriod& period, const nlohmann::json& answer) {
  const std::string title = "ROAS de " + period.campaign_id + " — " + last_days_phrase(period);
  const AnswerRows rows = answer_rows(answer);
  if (rows.empty()) return title + ": sin datos.";
  const nlohmann::json& row = *rows.front();
  // Here missing figures are worded as unavailable, so zero revenue and unreported revenue read
  // differently.
  return title + ":\nGasto: " + display_number(row, "spend") +
         "\nValor de compras atribuido: " + two_decimals_or(purchase_value(row), "n/d") +
         "\nROAS: " + roas_text(purchase_roas(row)) +
         "\nNo es una estimación: si Meta no reporta conversiones o valor atribuido, Halvora no inventa el resultado.";
}

mcp::ToolResult meta_ads_roas(MetaAdsApi& meta, const CampaignPeriod& period) {
  // Keep this list in step with roas_report and the purchase helpers it calls, which can only find
  // fields requested here.
  return one_call_report(meta, period, "spend,actions,action_values,conversion_values,purchase_roas", roas_report);
}

}  // namespace spendwatch
