/*
 * Builds a configurable insights report by level, breakdown and time increment. The choices are
 * checked against fixed lists while the inputs are read, then become request parameters, and each
 * returned row is printed as one line. The same AdvancedQuery drives both the request and the
 * heading, so the heading names the level and breakdown that were asked for.
 */
#include "aux_bins/spendwatch/reports/insights_advanced.h"

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "aux_bins/spendwatch/input/choices.h"
#include "aux_bins/spendwatch/reports/common.h"
#include "base/text_or.h"

namespace spendwatch {
namespace {

std::expected<AdvancedQuery, std::string> advanced_query(const nlohmann::json& arguments) {
  // These defaults stand when an argument is not given: campaign level, no breakdown, and one
  // total over the whole period.
  AdvancedQuery query{"campaign", std::nullopt, "all_days"};
  if (auto level = non_blank_text(arguments, "level")) {
    // Only listed values pass, since the text goes straight into a Graph parameter; any other
    // value ends with an error naming the choices.
    if (!is_one_of(*level, kLevels)) return std::unexpected("level debe ser campaign, adset o ad");
    query.level = *level;
  }
  if (auto breakdown = non_blank_text(arguments, "breakdown")) {
    if (!is_one_of(*breakdown, kBreakdowns)) return std::unexpected("breakdown no soportado para este reporte");
    query.breakdown = *breakdown;
  }
  if (auto increment = non_blank_text(arguments, "time_increment")) {
    if (!is_one_of(*increment, kTimeIncrements)) return std::unexpected("time_increment debe ser all o 1");
    // "all" is Meta's "all_days", the default.
    if (*increment == "1") query.time_increment = std::move(*increment);
  }
  return query;
}

// Three cases: no start date gives "total", a start alone gives that date, and both give a range.
std::string advanced_row_label(const nlohmann::json& row) {
  auto start = text_member(row, "date_start");
  if (!start) return "total";
  auto stop = text_member(row, "date_stop");
  return stop ? *start + " a " + *stop : *start;
}

std::string advanced_row_line(const nlohmann::json& row, std::size_t index) {
  auto conversions = action_value(row, "conversions");
  // Falls back to "actions" when "conversions" yields no value. A row with 3 purchases in
  // "actions" alone therefore shows 3.00 both as purchase conversions and as purchases.
  if (!conversions) conversions = action_value(row, "actions");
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

base::TextOr advanced_insights(MetaAdsApi& meta, const AdvancedInputs& inputs) {
  const CampaignPeriod* period = &inputs.period;
  const AdvancedQuery* query = &inputs.query;

  // advanced_row_line and its helpers read from this list, so a column added there needs its field
  // here too.
  constexpr const char* kFields =
      "date_start,date_stop,spend,impressions,reach,frequency,clicks,unique_clicks,inline_link_clicks,"
      "outbound_clicks,ctr,cpc,cpm,actions,action_values,conversions,conversion_values,purchase_roas,"
      "cost_per_action_type,website_ctr";
  Params more = {
      {"level", query->level},
      {"time_increment", query->time_increment},
  };
  // The parameter is left out entirely when no breakdown was chosen, instead of being sent empty.
  if (query->breakdown) more.emplace_back("breakdowns", *query->breakdown);
  auto answer = fetch_insights(meta, period->campaign_id, kFields, period->range, more);
  if (!answer) return std::unexpected(answer.error());
  return format_advanced_insights(*period, *query, *answer);
}

}  // namespace

std::string format_advanced_insights(const CampaignPeriod& period, const AdvancedQuery& query,
                                     const nlohmann::json& answer) {
  std::string text = "Reporte avanzado de " + period.campaign_id + " — " + last_days_phrase(period) +
                     " · nivel: " + query.level + (query.breakdown ? " · desglose: " + *query.breakdown : "") + ":\n";
  const AnswerRows rows = answer_rows(answer);
  if (rows.empty()) return text + kNoActivity;
  text += "Filas: " + std::to_string(rows.size()) + "\n";
  // The zero-based index goes into the label because the dates alone may not be unique: with a
  // breakdown, several rows can cover the same range.
  for (std::size_t i = 0; i < rows.size(); ++i) text += advanced_row_line(*rows[i], i);
  return text;
}

std::expected<AdvancedInputs, std::string> insights_advanced_inputs(const nlohmann::json& arguments) {
  AdvancedInputs inputs;
  std::string campaign_id;
  InOrder steps;
  // The campaign is read first and the query second, so a bad level is reported after a bad
  // campaign. The local campaign_id is discarded, as campaign_period stores its own copy in the
  // period.
  steps.take(campaign_id, campaign_id_argument, arguments)
      .take(inputs.query, advanced_query, arguments)
      .take(inputs.period, campaign_period, arguments, kDefaultDays);
  return steps.result(std::move(inputs));
}

mcp::ToolResult meta_ads_insights_advanced(MetaAdsApi& meta, const AdvancedInputs& inputs) {
  return mcp::text_or_error(advanced_insights(meta, inputs));
}

}  // namespace spendwatch
