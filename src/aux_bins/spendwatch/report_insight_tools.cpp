// Insights of one campaign: basic and advanced metrics, purchase ROAS, and
// ROAS against sales/CRM revenue brought by the caller.
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "aux_bins/spendwatch/arguments.h"
#include "aux_bins/spendwatch/identifiers.h"
#include "aux_bins/spendwatch/report_insights.h"
#include "aux_bins/spendwatch/report_period.h"
#include "aux_bins/spendwatch/report_sales_roas.h"
#include "aux_bins/spendwatch/sales_attribution.h"
#include "aux_bins/spendwatch/tools.h"

namespace spendwatch {
namespace {

using Report = std::expected<std::string, std::string>;

constexpr std::array<std::string_view, 3> kLevels = {"campaign", "adset", "ad"};
constexpr std::array<std::string_view, 6> kBreakdowns = {"age",    "gender",         "country", "device_platform",
                                                         "publisher_platform", "placement"};

// Compares whole texts exactly, so neither a different case nor a list such as "age,gender"
// matches an entry.
template <std::size_t N>
bool one_of(const std::string& text, const std::array<std::string_view, N>& allowed) {
  for (std::string_view candidate : allowed) {
    if (text == candidate) return true;
  }
  return false;
}

// Shared by the basic and purchase ROAS reports, which differ only in the fields they ask for. No
// time_increment is sent, so Meta sums the range up in one row, which is why those reports read
// just the first row.
GraphResult campaign_insights(HttpMetaAds& meta, const CampaignPeriod& period, const char* fields) {
  return meta.request("GET", "/" + period.campaign_id + "/insights",
                      {{"fields", fields}, {"time_range", time_range_param(period.range)}});
}

// Each step passes its error text on unchanged, so a bad argument stops the report before any
// request and a failed request stops it before formatting. report_result later turns that text
// into an error result.
Report basic_insights(HttpMetaAds& meta, const nlohmann::json& arguments) {
  auto period = campaign_period(arguments, kDefaultDays);
  if (!period) return std::unexpected(period.error());
  auto answer = campaign_insights(meta, *period, "spend,impressions,clicks,ctr");
  if (!answer) return std::unexpected(answer.error());
  return basic_insights_report(*period, *answer);
}

// Starts from the defaults and replaces only what the caller gave. With no arguments the query is
// level campaign, no breakdown and all_days; an unsupported value is an error, not a silent fall
// back to the default.
std::expected<AdvancedQuery, std::string> advanced_query(const nlohmann::json& arguments) {
  AdvancedQuery query{"campaign", std::nullopt, "all_days"};
  if (auto level = non_blank_text(arguments, "level")) {
    if (!one_of(*level, kLevels)) return std::unexpected("level debe ser campaign, adset o ad");
    query.level = *level;
  }
  if (auto breakdown = non_blank_text(arguments, "breakdown")) {
    if (!one_of(*breakdown, kBreakdowns)) return std::unexpected("breakdown no soportado para este reporte");
    query.breakdown = *breakdown;
  }
  // Callers write "all" where Meta expects "all_days". An accepted "all" therefore leaves the
  // default in place, and only "1", one row per day, is copied into the query.
  if (auto increment = non_blank_text(arguments, "time_increment")) {
    if (*increment != "1" && *increment != "all") return std::unexpected("time_increment debe ser all o 1");
    if (*increment == "1") query.time_increment = std::move(*increment);
  }
  return query;
}

Report advanced_insights(HttpMetaAds& meta, const nlohmann::json& arguments) {
  // Checked ahead of the query so that a bad campaign_id is reported first when several arguments
  // are wrong. campaign_period below reads it again, and that copy is the one used in the request.
  auto campaign_id = campaign_id_argument(arguments);
  if (!campaign_id) return std::unexpected(campaign_id.error());
  auto query = advanced_query(arguments);
  if (!query) return std::unexpected(query.error());
  auto period = campaign_period(arguments, kDefaultDays);
  if (!period) return std::unexpected(period.error());

  GraphParams params = {
      {"fields",
       "date_start,date_stop,spend,impressions,reach,frequency,clicks,unique_clicks,inline_link_clicks,"
       "outbound_clicks,ctr,cpc,cpm,actions,action_values,conversions,conversion_values,purchase_roas,"
       "cost_per_action_type,website_ctr"},
      {"time_range", time_range_param(period->range)},
      {"level", query->level},
      {"time_increment", query->time_increment},
  };
  // Added only when asked for, so a query without a breakdown sends no "breakdowns" parameter at
  // all.
  if (query->breakdown) params.emplace_back("breakdowns", *query->breakdown);
  auto answer = meta.request("GET", "/" + period->campaign_id + "/insights", params);
  if (!answer) return std::unexpected(answer.error());
  return format_advanced_insights(*period, *query, *answer);
}

Report purchase_roas_report(HttpMetaAds& meta, const nlohmann::json& arguments) {
  auto period = campaign_period(arguments, kDefaultDays);
  if (!period) return std::unexpected(period.error());
  // Asks for the purchase value fields along with purchase_roas, because roas_report shows the
  // attributed value and the ROAS on separate lines, and either can be missing.
  auto answer = campaign_insights(meta, *period, "spend,actions,action_values,conversion_values,purchase_roas");
  if (!answer) return std::unexpected(answer.error());
  return roas_report(*period, *answer);
}

// The account of a campaign, in "act_" form, to learn its currency.
std::expected<std::string, std::string> campaign_account(HttpMetaAds& meta, const std::string& campaign_id) {
  auto campaign = meta.request("GET", "/" + campaign_id, {{"fields", "account_id"}});
  if (!campaign) return std::unexpected(campaign.error());
  const nlohmann::json* account_id = nullptr;
  if (campaign->is_object()) {
    auto it = campaign->find("account_id");
    // Only a string is accepted; an account_id sent as a number counts as missing. This check also
    // keeps get_ref below from throwing. The pointer refers into `campaign`, which must stay alive
    // while it is used.
    if (it != campaign->end() && it->is_string()) account_id = &*it;
  }
  if (account_id == nullptr) return std::unexpected("Meta no devolvió account_id para verificar la moneda");
  const auto& text = account_id->get_ref<const std::string&>();
  // The id comes from an answer and goes into the next lookup, so its form is checked before it is
  // normalized and handed to account_currency.
  if (!is_identifier(text)) return std::unexpected("Meta devolvió un account_id inválido");
  return normalize_ad_account_id(text);
}

// Runs the argument checks and the sales fetch first, and only then the steps that use `meta`:
// account, currency and insights. A missing or rejected sales payload is thus reported before Meta
// is asked for anything. Keep this order when adding steps.
Report roas_with_sales(HttpMetaAds& meta, const nlohmann::json& arguments, const SalesAttributionAdapter& adapter) {
  auto campaign_id = campaign_id_argument(arguments);
  if (!campaign_id) return std::unexpected(campaign_id.error());
  if (argument(arguments, "sales_attribution") == nullptr) {
    return std::unexpected("falta el parámetro requerido: sales_attribution");
  }
  auto period = campaign_period(arguments, kDefaultDays);
  if (!period) return std::unexpected(period.error());
  // The adapter gets the resolved campaign and dates, not just the raw arguments, so the sales are
  // fetched for the same campaign and range as the insights below.
  auto sales = adapter.fetch(arguments, period->campaign_id, period->range);
  if (!sales) return std::unexpected(sales.error());

  auto account = campaign_account(meta, period->campaign_id);
  if (!account) return std::unexpected(account.error());
  // The report needs the account's currency to decide whether revenue and spend may be divided, so
  // a failed lookup ends the report instead of leaving the currency blank.
  auto currency = account_currency(meta, *account);
  if (!currency) return std::unexpected(currency.error());
  // Uses the same since and until as the sales fetch; other dates would divide the revenue of one
  // period by the spend of another.
  auto insights = fetch_insights_period(meta, period->campaign_id, period->range.since, period->range.until, false);
  if (!insights) return std::unexpected(insights.error());
  return sales_roas_report(*period, *sales, *currency, *insights);
}

}  // namespace

nlohmann::json meta_ads_insights(HttpMetaAds& meta, const nlohmann::json& arguments) {
  return report_result(basic_insights(meta, arguments));
}

nlohmann::json meta_ads_insights_advanced(HttpMetaAds& meta, const nlohmann::json& arguments) {
  return report_result(advanced_insights(meta, arguments));
}

nlohmann::json meta_ads_roas(HttpMetaAds& meta, const nlohmann::json& arguments) {
  return report_result(purchase_roas_report(meta, arguments));
}

nlohmann::json meta_ads_roas_with_sales(HttpMetaAds& meta, const nlohmann::json& arguments) {
  // The one place that picks the sales source. roas_with_sales knows only the
  // SalesAttributionAdapter interface, so another source can be plugged in here without touching
  // it.
  const InlineSalesAttributionAdapter adapter;
  return report_result(roas_with_sales(meta, arguments, adapter));
}

}  // namespace spendwatch
