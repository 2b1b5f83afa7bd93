/*
 * Writes the Spanish texts of the basic, advanced and purchase ROAS reports from insights answers.
 * Each takes its rows from answer_rows and returns a short sentence under the title when there are
 * none. The basic and ROAS reports then read the first row only, while the advanced one writes a
 * line per row. They treat gaps differently: the basic report shows a missing metric as "0", the
 * others mark missing purchase figures as not available.
 */
#include "aux_bins/spendwatch/report_insights.h"

#include "aux_bins/spendwatch/numbers.h"
#include "aux_bins/spendwatch/report_metrics.h"

namespace spendwatch {
namespace {

std::string two_decimals_or(std::optional<double> value, const std::string& fallback) {
  return value ? two_decimals(*value) : fallback;
}

std::string roas_text(std::optional<double> roas) {
  // A missing ROAS becomes a sentence, so "0.00x" appears only when there is a value that rounds
  // to zero.
  return roas ? two_decimals(*roas) + "x" : std::string(kRoasNotReported);
}

// Both dates give "start a stop" and a start alone gives just that date. Without a start the row
// is "total", even if it has a stop date.
std::string advanced_row_label(const nlohmann::json& row) {
  auto start = text_member(row, "date_start");
  if (!start) return "total";
  auto stop = text_member(row, "date_stop");
  return stop ? *start + " a " + *stop : *start;
}

std::string advanced_row_line(const nlohmann::json& row, std::size_t index) {
  // The "conversions" list wins and "actions" is the fallback. With 3 in conversions and 5 in
  // actions the line shows 3.00 conversions and 5.00 purchases; without conversions it shows 5.00
  // for both.
  auto conversions = action_value(row, "conversions");
  if (!conversions) conversions = action_value(row, "actions");
  // The zero-based index tells apart rows with the same dates, as a breakdown by age gives.
  return "• " + advanced_row_label(row) + " [" + std::to_string(index) + "]" +
         " · gasto: " + display_number(row, "spend") + " · alcance: " + display_number(row, "reach") +
         " · impresiones: " + display_number(row, "impressions") +
         " · frecuencia: " + display_number(row, "frequency") + " · clics: " + display_number(row, "clicks") +
         " · clics únicos: " + display_number(row, "unique_clicks") + " · CTR: " + display_number(row, "ctr") +
         "% · CPC: " + display_number(row, "cpc") + " · CPM: " + display_number(row, "cpm") +
         " · conversiones de compra: " + two_decimals_or(conversions, "n/d") +
         " · compras: " + two_decimals_or(action_value(row, "actions"), "n/d") +
         " · valor compras: " + two_decimals_or(purchase_value(row), "n/d") +
         " · ROAS: " + roas_text(purchase_roas(row)) + "\n";
}

}  // namespace

std::string basic_insights_report(const CampaignPeriod& period, const nlohmann::json& answer) {
  std::string text = "Métricas de la campaña " + period.campaign_id + " — " + last_days_phrase(period) + ":\n";
  const nlohmann::json& rows = answer_rows(answer);
  if (rows.empty()) return text + kNoActivity;
  // front() needs a non-empty list, so the return above has to stay ahead of it.
  const nlohmann::json& row = rows.front();
  auto value = [&row](const char* key) { return text_member(row, key).value_or("0"); };
  return text + "Gasto: " + value("spend") + "\nImpresiones: " + value("impressions") + "\nClics: " +
         value("clicks") + "\nCTR: " + value("ctr") + "%";
}

std::string format_advanced_insights(const CampaignPeriod& period, const AdvancedQuery& query,
                                     const nlohmann::json& answer) {
  std::string text = "Reporte avanzado de " + period.campaign_id + " — " + last_days_phrase(period) +
                     " · nivel: " + query.level + (query.breakdown ? " · desglose: " + *query.breakdown : "") +
                     ":\n";
  const nlohmann::json& rows = answer_rows(answer);
  if (rows.empty()) return text + kNoActivity;
  text += "Filas: " + std::to_string(rows.size()) + "\n";
  for (std::size_t i = 0; i < rows.size(); ++i) text += advanced_row_line(rows[i], i);
  return text;
}

std::string roas_report(const CampaignPeriod& period, const nlohmann::json& answer) {
  const std::string title = "ROAS de " + period.campaign_id + " — " + last_days_phrase(period);
  const nlohmann::json& rows = answer_rows(answer);
  // The title is built before this test because the empty answer and the full report share it.
  if (rows.empty()) return title + ": sin datos.";
  const nlohmann::json& row = rows.front();
  return title + ":\nGasto: " + display_number(row, "spend") +
         "\nValor de compras atribuido: " + two_decimals_or(purchase_value(row), "n/d") +
         "\nROAS: " + roas_text(purchase_roas(row)) +
         "\nNo es una estimación: si Meta no reporta conversiones o valor atribuido, Halvora no inventa el resultado.";
}

}  // namespace spendwatch
