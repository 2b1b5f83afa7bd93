#include "aux_bins/spendwatch/reports/insights.h"

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/reports/common.h"

namespace spendwatch {

std::string basic_insights_report(const CampaignPeriod& period, const nlohmann::json& answer) {
  std::string text = "Métricas de la campaña " + period.campaign_id + " — " + last_days_phrase(period) + ":\n";
  const AnswerRows rows = answer_rows(answer);
  if (rows.empty()) return text + kNoActivity;
  const nlohmann::json& row = *rows.front();
  auto value = [&row](const char* key) { return text_member(row, key).value_or("0"); };
  return text + "Gasto: " + value("spend") + "\nImpresiones: " + value("impressions") + "\nClics: " +
         value("clicks") + "\nCTR: " + value("ctr") + "%";
}

mcp::ToolResult meta_ads_insights(MetaAdsApi& meta, const nlohmann::json& arguments) {
  return one_call_report(meta, arguments, "spend,impressions,clicks,ctr", basic_insights_report);
}

}  // namespace spendwatch
