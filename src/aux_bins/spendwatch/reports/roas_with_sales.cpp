/*
 * Divides revenue supplied by the caller by the spend Meta reports for the same campaign and
 * dates. roas_with_sales_inputs settles all argument checks without contacting Meta, so a bad
 * payload costs no request. roas_with_sales then reads the campaign's account, that account's
 * currency and the insights of the period, in that order, and sales_roas_report turns them into
 * text. The caller's revenue and the purchase value attributed by Meta each get their own ratio
 * over the same spend.
 */
#include "aux_bins/spendwatch/reports/roas_with_sales.h"

#include <cmath>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/identifiers.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "aux_bins/spendwatch/input/text_checks.h"
#include "aux_bins/spendwatch/reports/common.h"
#include "base/text_or.h"
#include "base/utf8.h"
#include "mcp/arguments.h"

namespace spendwatch {
namespace {

using Checked = std::expected<SalesAttribution, std::string>;

// A label of 1 to 100 bytes on one line: it is printed inside the report.
std::optional<std::string> safe_source(const nlohmann::json& payload) {
  const std::string* text = mcp::string_argument(payload, "source");
  if (text == nullptr) return std::nullopt;
  std::string_view trimmed = base::trim_unicode_white_space(*text);
  // The limit applies after trimming and counts bytes, so an accented letter in UTF-8 uses two of
  // the 100.
  if (trimmed.empty() || trimmed.size() > 100) return std::nullopt;
  // Breaks at the ends are already trimmed; one inside the label would let it add lines of its own
  // to the report.
  if (trimmed.find('\n') != std::string_view::npos || trimmed.find('\r') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(trimmed);
}

std::optional<std::string> iso_currency(const nlohmann::json& payload) {
  const std::string* text = mcp::string_argument(payload, "currency");
  if (text == nullptr) return std::nullopt;
  std::string code(base::trim_unicode_white_space(*text));
  if (code.size() != 3) return std::nullopt;
  for (char& c : code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Letters are raised to upper case before this test, so " usd " becomes "USD". The test also
    // stops a single character of three UTF-8 bytes, such as the euro sign, which passes the size
    // check above.
    if (c < 'A' || c > 'Z') return std::nullopt;
  }
  return code;
}

// The result has two levels: the outer one holds the error for a bad value, the inner one is empty
// when no orders were given. Callers must test the outer level before reading the inner one.
std::expected<std::optional<std::int64_t>, std::string> optional_orders(const nlohmann::json& payload) {
  if (!has_argument(payload, "orders")) return std::nullopt;
  auto orders = integer_argument(payload, "orders");
  if (!orders || *orders < 0) return std::unexpected("sales_attribution.orders debe ser un entero no negativo");
  return *orders;
}

// The account of a campaign, in "act_" form, to learn its currency.
base::TextOr campaign_account(MetaAdsApi& meta, const std::string& campaign_id) {
  auto campaign = read_object(meta, campaign_id, campaign_fields::kAccount);
  if (!campaign) return std::unexpected(campaign.error());
  auto account_id = text_member(*campaign, "account_id");
  if (!account_id) return std::unexpected("Meta no devolvió account_id para verificar la moneda");
  // Checked before normalization because the id goes into the currency request that follows.
  if (!is_identifier(*account_id)) return std::unexpected("Meta devolvió un account_id inválido");
  return normalize_ad_account_id(*account_id);
}

base::TextOr roas_with_sales(MetaAdsApi& meta, const SalesRoasInputs& inputs) {
  const CampaignPeriod* period = &inputs.period;
  const SalesAttribution* sales = &inputs.sales;

  // The account has to come first, as it is the only way here to the currency that decides whether
  // the two amounts can be compared.
  auto account = campaign_account(meta, period->campaign_id);
  if (!account) return std::unexpected(account.error());
  auto currency = account_currency(meta, *account);
  if (!currency) return std::unexpected(currency.error());
  auto insights = fetch_insights(meta, period->campaign_id, kPeriodInsightFields, period->range);
  if (!insights) return std::unexpected(insights.error());
  return sales_roas_report(*period, *sales, *currency, *insights);
}

}  // namespace

Checked sales_attribution(const nlohmann::json& arguments, const std::string& campaign_id, const DateRange& period) {
  const nlohmann::json* payload = object_argument(arguments, "sales_attribution");
  if (payload == nullptr) return std::unexpected("sales_attribution debe ser un objeto");

  SalesAttribution sales;
  auto source = safe_source(*payload);
  if (!source) return std::unexpected("sales_attribution.source es requerido y debe ser seguro");
  sales.source = std::move(*source);

  const std::string* payload_campaign = mcp::string_argument(*payload, "campaign_id");
  if (payload_campaign == nullptr) return std::unexpected("sales_attribution.campaign_id es requerido");
  // The payload must name the campaign being reported; otherwise one campaign's revenue would be
  // divided by another's spend.
  if (*payload_campaign != campaign_id || !is_identifier(*payload_campaign)) {
    return std::unexpected("sales_attribution.campaign_id no coincide con la campaña");
  }
  sales.campaign_id = *payload_campaign;

  const std::string* start = mcp::string_argument(*payload, "period_start");
  if (start == nullptr) return std::unexpected("sales_attribution.period_start es requerido");
  const std::string* end = mcp::string_argument(*payload, "period_end");
  if (end == nullptr) return std::unexpected("sales_attribution.period_end es requerido");
  // Dates are compared as text and must match both ends. For a period of 2024-03-01 to 2024-03-07,
  // a payload ending on 2024-03-06 is refused, since revenue and spend would cover different days.
  if (!valid_iso_date(*start) || !valid_iso_date(*end) || *start != period.since || *end != period.until) {
    return std::unexpected("sales_attribution debe cubrir exactamente el periodo solicitado");
  }
  sales.period_start = *start;
  sales.period_end = *end;

  auto currency = iso_currency(*payload);
  if (!currency) return std::unexpected("sales_attribution.currency debe ser un código ISO 4217");
  sales.currency = std::move(*currency);

  auto revenue = number_argument(*payload, "revenue");
  // Written as !(x >= 0) so that NaN fails too; isfinite then removes infinity. Zero is accepted
  // and later gives a ROAS of 0.00x.
  if (!revenue || !(*revenue >= 0) || !std::isfinite(*revenue)) {
    return std::unexpected("sales_attribution.revenue debe ser un número no negativo");
  }
  sales.revenue = *revenue + 0.0;  // -0 is printed as 0.00

  auto orders = optional_orders(*payload);
  if (!orders) return std::unexpected(orders.error());
  // This copies the inner optional, so missing orders stay missing and are printed as "n/d", not
  // as 0.
  sales.orders = *orders;
  return sales;
}

std::string sales_roas_report(const CampaignPeriod& period, const SalesAttribution& sales,
                              const std::string& account_currency, const nlohmann::json& insights_answer) {
  const PerformanceMetrics metrics = performance_metrics(insights_answer);
  // Spend is the divisor of both ratios below, so a missing, zero or negative value returns before
  // any division.
  if (!metrics.spend || !(*metrics.spend > 0)) {
    return "ROAS con ventas/CRM de " + period.campaign_id + " — " + last_days_phrase(period) +
           ": sin gasto Meta disponible; no se calculó ROAS. Fuente externa: " + sales.source + ".";
  }
  const double spend = *metrics.spend;
  // Revenue of 900 over a spend of 300 gives "3.00x" when both are in USD. With revenue in EUR and
  // the account in USD no ratio is computed, though both amounts are still printed, each with its
  // own currency.
  const std::string combined = sales.currency == account_currency ? two_decimals(sales.revenue / spend) + "x"
                                                                  : "no disponible (monedas diferentes)";
  const std::string orders = sales.orders ? std::to_string(*sales.orders) : "n/d";
  // Purchase value and spend come from the same insights answer, so the caller's currency plays no
  // part in this ratio.
  const std::string meta_roas =
      metrics.purchase_value ? two_decimals(*metrics.purchase_value / spend) + "x" : "no disponible";
  return "ROAS con ventas/CRM de " + period.campaign_id + " — " + period.range.since + " a " + period.range.until +
         ":" + "\nGasto Meta: " + two_decimals(spend) + " " + account_currency + "\nFuente canónica: " + sales.source +
         "\nVentas/CRM: " + two_decimals(sales.revenue) + " " + sales.currency + "\nÓrdenes: " + orders +
         "\nROAS ventas/CRM sobre gasto Meta: " + combined + "\nPayload verificado: campaña " + sales.campaign_id +
         " · periodo " + sales.period_start + " a " + sales.period_end +
         "\n\nMeta purchase ROAS atribuido: " + meta_roas +
         "\nNo se suman ventas/CRM y valor atribuido por Meta: podrían solaparse. Si las monedas o el periodo no "
         "coinciden, Halvora deja el ROAS combinado no disponible.";
}

std::expected<SalesRoasInputs, std::string> roas_with_sales_inputs(const nlohmann::json& arguments) {
  // Read here for the order of errors only: a bad campaign id is reported before a missing
  // payload. The id used further on is the one in period.
  auto campaign_id = campaign_id_argument(arguments);
  if (!campaign_id) return std::unexpected(campaign_id.error());
  if (!has_argument(arguments, "sales_attribution")) {
    return std::unexpected(mcp::missing_parameter("sales_attribution"));
  }
  auto period = campaign_period(arguments, kDefaultDays);
  if (!period) return std::unexpected(period.error());
  // Must follow campaign_period, because the payload's campaign and dates are compared with the
  // values it resolved.
  auto sales = sales_attribution(arguments, period->campaign_id, period->range);
  if (!sales) return std::unexpected(sales.error());
  return SalesRoasInputs{std::move(*period), std::move(*sales)};
}

mcp::ToolResult meta_ads_roas_with_sales(MetaAdsApi& meta, const SalesRoasInputs& inputs) {
  return mcp::text_or_error(roas_with_sales(meta, inputs));
}

}  // namespace spendwatch
