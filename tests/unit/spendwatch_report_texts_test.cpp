// The report texts for answers with missing, odd or partial members: what is
// missing is said, never guessed.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/reports/anomalies.h"
#include "aux_bins/spendwatch/reports/common.h"
#include "aux_bins/spendwatch/reports/compare_periods.h"
#include "aux_bins/spendwatch/reports/insights.h"
#include "aux_bins/spendwatch/reports/insights_advanced.h"
#include "aux_bins/spendwatch/reports/list_accounts.h"
#include "aux_bins/spendwatch/reports/list_campaigns.h"
#include "aux_bins/spendwatch/reports/list_pages.h"
#include "aux_bins/spendwatch/reports/pacing.h"
#include "aux_bins/spendwatch/reports/roas_with_sales.h"
#include "json_text.h"

namespace spendwatch {
namespace {

using nlohmann::json;

// The range counts both ends: the 29 February days of leap year 2024 plus 1 March make the 30 days
// given beside it. Some titles print "últimos 30 días" together with the range and others the
// range alone, so the day count and the dates have to agree.
const CampaignPeriod kPeriod{"c1", 30, {"2024-02-01", "2024-03-01"}};

TEST(ListingTexts, FallbacksForMissingMembers) {
  // accounts_report reads account_status only as a JSON number and amount_spent only as text. In
  // the second row "1" therefore becomes "desconocido" and 99.5 becomes 0, while the third row's
  // unlisted number 42 is shown as a code. A missing currency leaves the blank after the amount in
  // place.
  json accounts = testing_support::json_from(R"({"data":[
    {"id":"act_1","name":"Tienda","account_status":1,"currency":"USD","amount_spent":"123456"},
    {"account_status":"1","amount_spent":99.5},
    {"id":"act_3","name":"Otra","account_status":42,"currency":"EUR","amount_spent":"0.5"}]})");
  EXPECT_EQ(accounts_report(accounts),
            "Cuentas publicitarias de Meta (3):\n"
            "• Tienda — act_1 · estado: activa · gastado: 123456 USD\n"
            "• (sin nombre) — ? · estado: desconocido · gastado: 0 \n"
            "• Otra — act_3 · estado: código 42 · gastado: 0.5 EUR\n");
  EXPECT_EQ(accounts_report(testing_support::json_from(R"({"data":[]})")),
            "No se encontraron cuentas publicitarias de Meta.");
  // A data member that is not an array is treated like an empty list, without an error.
  EXPECT_EQ(accounts_report(testing_support::json_from(R"({"data":"x"})")),
            "No se encontraron cuentas publicitarias de Meta.");

  // The Instagram part needs a username inside an account object. An object with just an id and a
  // plain string both leave the page line without it, and the page itself still counts towards the
  // total.
  json pages = testing_support::json_from(R"({"data":[
    {"id":"10","name":"Café","instagram_business_account":{"id":"99","username":"cafe.ok"}},
    {"id":"11","name":"Sin IG","instagram_business_account":{"id":"98"}},
    {"instagram_business_account":"x"}]})");
  EXPECT_EQ(pages_report(pages),
            "Páginas de Facebook disponibles (3):\n"
            "• Café — 10 · Instagram: @cafe.ok\n"
            "• Sin IG — 11\n"
            "• (sin nombre) — ?\n");
  EXPECT_EQ(pages_report(json::object()), "No se encontraron páginas de Facebook disponibles.");

  // effective_status wins over status, and daily_budget over lifetime_budget, when both are there.
  // The third row's daily_budget is a JSON number, which is not read as a budget, so its line says
  // there is no fixed one. Amounts are printed as received, with no scaling.
  json campaigns = testing_support::json_from(R"({"data":[
    {"id":"1","name":"A","status":"ACTIVE","effective_status":"CAMPAIGN_PAUSED","objective":"OUTCOME_SALES",
     "daily_budget":"5000","lifetime_budget":"90000"},
    {"id":"2","name":"B","status":"PAUSED","lifetime_budget":"90000"},
    {"daily_budget":5000}]})");
  EXPECT_EQ(format_campaigns("act_1", campaigns),
            "Campañas en act_1 (3):\n"
            "• A — 1 · estado: CAMPAIGN_PAUSED · objetivo: OUTCOME_SALES · presupuesto: 5000/día\n"
            "• B — 2 · estado: PAUSED · objetivo:  · presupuesto: 90000 (total)\n"
            "• (sin nombre) — ? · estado: ? · objetivo:  · presupuesto: sin presupuesto fijo\n");
  EXPECT_EQ(format_campaigns("Tienda", testing_support::json_from(R"({"data":[]})")),
            "No hay campañas activas o pausadas en Tienda.");
}

TEST(InsightTexts, BasicValuesAreMetasTexts) {
  // basic_insights_report takes the first row only, so the 99 of the second row is not added. Its
  // values are copied as text: the JSON number 12.5 is not accepted and shows as 0, whereas
  // "12.50" in the next check keeps its trailing zero.
  json numbers = testing_support::json_from(R"({"data":[{"spend":12.5,"impressions":"1000","clicks":"25","ctr":"2.5"},
                                          {"spend":"99"}]})");
  EXPECT_EQ(basic_insights_report(kPeriod, numbers),
            "Métricas de la campaña c1 — últimos 30 días (2024-02-01 a 2024-03-01):\n"
            "Gasto: 0\nImpresiones: 1000\nClics: 25\nCTR: 2.5%");
  EXPECT_EQ(basic_insights_report(kPeriod, testing_support::json_from(R"({"data":[{"spend":"12.50"}]})")),
            "Métricas de la campaña c1 — últimos 30 días (2024-02-01 a 2024-03-01):\n"
            "Gasto: 12.50\nImpresiones: 0\nClics: 0\nCTR: 0%");
  EXPECT_EQ(basic_insights_report(kPeriod, json(nullptr)),
            "Métricas de la campaña c1 — últimos 30 días (2024-02-01 a 2024-03-01):\n"
            "Sin actividad registrada en este periodo.");
}

TEST(InsightTexts, AdvancedRowsLabelsAndFallbacks) {
  // The first row covers sums and rounding: purchase 2 and omni_purchase 3 make 5.00, link_click
  // 40 is left out, and 12.3456 becomes 12.35. Its ROAS is the reported 3.456, not 100 / 12.3456 =
  // 8.10. The second row lacks conversions, so that cell falls back to the purchase in actions.
  // The third has no dates and becomes "total"; its plain text conversion_values still counts as
  // 50.00, but a spend of 0 allows no ROAS.
  json answer = testing_support::json_from(R"({"data":[
    {"date_start":"2024-02-01","date_stop":"2024-02-01","spend":"12.3456","reach":"900","impressions":1000,
     "frequency":"1.111","clicks":"25","unique_clicks":"20","ctr":"2.5","cpc":"0.49","cpm":"12.35",
     "conversions":[{"action_type":"offsite_conversion.fb_pixel_purchase","value":"3"}],
     "actions":[{"action_type":"purchase","value":"2"},{"action_type":"omni_purchase","value":"3"},
                {"action_type":"link_click","value":"40"}],
     "action_values":[{"action_type":"purchase","value":"100"}],
     "purchase_roas":[{"action_type":"omni_purchase","value":"3.456"}]},
    {"date_start":"2024-02-02","spend":"abc","actions":[{"action_type":"purchase","value":"1"}]},
    {"spend":"0","conversion_values":"50"}]})");
  AdvancedQuery query{"adset", "age", "1"};
  // Unlike the basic report, this one accepts the JSON number 1000 for impressions. Spend text
  // that is no number passes through as "abc", and absent members become n/d. The bracketed row
  // index starts at 0.
  EXPECT_EQ(format_advanced_insights(kPeriod, query, answer),
            "Reporte avanzado de c1 — últimos 30 días (2024-02-01 a 2024-03-01) · nivel: adset · desglose: age:\n"
            "Filas: 3\n"
            "• 2024-02-01 a 2024-02-01 [0] · gasto: 12.35 · alcance: 900.00 · impresiones: 1000.00 · frecuencia: "
            "1.11 · clics: 25.00 · clics únicos: 20.00 · CTR: 2.50% · CPC: 0.49 · CPM: 12.35 · conversiones de "
            "compra: 3.00 · compras: 5.00 · valor compras: 100.00 · ROAS: 3.46x\n"
            "• 2024-02-02 [1] · gasto: abc · alcance: n/d · impresiones: n/d · frecuencia: n/d · clics: n/d · "
            "clics únicos: n/d · CTR: n/d% · CPC: n/d · CPM: n/d · conversiones de compra: 1.00 · compras: 1.00 · "
            "valor compras: n/d · ROAS: no disponible (Meta no devolvió valor de compra)\n"
            "• total [2] · gasto: 0.00 · alcance: n/d · impresiones: n/d · frecuencia: n/d · clics: n/d · "
            "clics únicos: n/d · CTR: n/d% · CPC: n/d · CPM: n/d · conversiones de compra: n/d · compras: n/d · "
            "valor compras: 50.00 · ROAS: no disponible (Meta no devolvió valor de compra)\n");
  // Without a breakdown the title drops its "desglose" part, and with no rows the "Filas" count
  // gives way to the no-activity sentence.
  EXPECT_EQ(format_advanced_insights(kPeriod, {"campaign", std::nullopt, "all_days"},
                                     testing_support::json_from(R"({"data":[]})")),
            "Reporte avanzado de c1 — últimos 30 días (2024-02-01 a 2024-03-01) · nivel: campaign:\n"
            "Sin actividad registrada en este periodo.");
}

TEST(InsightTexts, RoasFromTheFirstRowOnly) {
  const std::string title = "ROAS de c1 — últimos 30 días (2024-02-01 a 2024-03-01)";
  // The cases with a row end in this footer, even when the row is empty; an answer without rows
  // stops after its title.
  const std::string footer =
      "\nNo es una estimación: si Meta no reporta conversiones o valor atribuido, Halvora no inventa el resultado.";
  struct Case {
    const char* answer;
    std::string text;
  };
  // The first case gives 50 / 25 = 2.00; adding the second row's spend of 1000 would bring it down
  // to 0.05. The next one shows that a reported purchase_roas is enough without a purchase value.
  // With a spend of 0 nothing is divided, although the purchase value is known and printed.
  const Case cases[] = {
      {R"({"data":[{"spend":"25","action_values":[{"action_type":"purchase","value":"50"}]},{"spend":"1000"}]})",
       title + ":\nGasto: 25.00\nValor de compras atribuido: 50.00\nROAS: 2.00x" + footer},
      {R"({"data":[{"spend":"25","purchase_roas":[{"action_type":"omni_purchase","value":3.456}]}]})",
       title + ":\nGasto: 25.00\nValor de compras atribuido: n/d\nROAS: 3.46x" + footer},
      {R"({"data":[{"spend":"0","action_values":[{"action_type":"purchase","value":"50"}]}]})",
       title +
           ":\nGasto: 0.00\nValor de compras atribuido: 50.00\nROAS: no disponible (Meta no devolvió valor de "
           "compra)" +
           footer},
      {R"({"data":[{}]})",
       title +
           ":\nGasto: n/d\nValor de compras atribuido: n/d\nROAS: no disponible (Meta no devolvió valor de "
           "compra)" +
           footer},
      {R"({"data":[]})", title + ": sin datos."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(roas_report(kPeriod, testing_support::json_from(c.answer)), c.text);
  }
}

TEST(SalesRoasText, RevenueBesideMetaNeverAdded) {
  // The last member is the order count. A known zero prints "Órdenes: 0", which differs from the
  // n/d that the reset value gives further down.
  SalesAttribution sales{"shopify", "c1", "2024-02-01", "2024-03-01", "USD", 1000, 0};
  json answer = testing_support::json_from(R"({"data":[{"spend":"200",
    "action_values":[{"action_type":"purchase","value":"300"}]},{"spend":"50"}]})");
  // Here spend is summed over the rows, unlike in roas_report: 200 + 50 = 250. Both ratios use
  // that sum, 1000 / 250 = 4.00 for the sales and 300 / 250 = 1.20 for Meta's value. Adding the
  // two revenues would give 5.20 and could count the same order twice.
  EXPECT_EQ(sales_roas_report(kPeriod, sales, "USD", answer),
            "ROAS con ventas/CRM de c1 — 2024-02-01 a 2024-03-01:\n"
            "Gasto Meta: 250.00 USD\n"
            "Fuente canónica: shopify\n"
            "Ventas/CRM: 1000.00 USD\n"
            "Órdenes: 0\n"
            "ROAS ventas/CRM sobre gasto Meta: 4.00x\n"
            "Payload verificado: campaña c1 · periodo 2024-02-01 a 2024-03-01\n"
            "\n"
            "Meta purchase ROAS atribuido: 1.20x\n"
            "No se suman ventas/CRM y valor atribuido por Meta: podrían solaparse. Si las monedas o el periodo no "
            "coinciden, Halvora deja el ROAS combinado no disponible.");

  // Sales in EUR over spend in USD have no meaningful ratio without an exchange rate, so the
  // amount is still printed but the ratio is refused.
  sales.currency = "EUR";
  sales.orders.reset();
  std::string text =
      sales_roas_report(kPeriod, sales, "USD", testing_support::json_from(R"({"data":[{"spend":"250"}]})"));
  EXPECT_NE(text.find("\nVentas/CRM: 1000.00 EUR\nÓrdenes: n/d\nROAS ventas/CRM sobre gasto Meta: no disponible "
                      "(monedas diferentes)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nMeta purchase ROAS atribuido: no disponible\n"), std::string::npos) << text;

  // No rows, zero spend and negative spend give the same one-sentence report, because there is
  // nothing valid to divide by. The currency mismatch set above does not show in it.
  for (const char* no_spend : {R"({"data":[]})", R"({"data":[{"spend":"0"}]})", R"({"data":[{"spend":"-1"}]})"}) {
    SCOPED_TRACE(no_spend);
    EXPECT_EQ(sales_roas_report(kPeriod, sales, "USD", testing_support::json_from(no_spend)),
              "ROAS con ventas/CRM de c1 — últimos 30 días (2024-02-01 a 2024-03-01): sin gasto Meta disponible; "
              "no se calculó ROAS. Fuente externa: shopify.");
  }
}

TEST(CompareText, SixCellsAndTheNote) {
  // Spend gives (75 - 50) / 50 = +50%. Impressions have a base of 0, so the current value stays
  // but gets no percentage. Clicks exist only in the current period, and the cell then hides even
  // the known 10.
  json current = testing_support::json_from(R"({"data":[{"spend":"75","impressions":"1000","clicks":"10",
    "actions":[{"action_type":"purchase","value":"3"}]}]})");
  json previous = testing_support::json_from(R"({"data":[{"spend":"50","impressions":"0",
    "actions":[{"action_type":"purchase","value":"2"}]}]})");
  EXPECT_EQ(compare_periods_report("c1", {"2024-02-01", "2024-03-01"}, {"2024-01-02", "2024-01-31"}, current, previous),
            "Comparación de c1 — periodo actual 2024-02-01 a 2024-03-01 vs. periodo anterior 2024-01-02 a "
            "2024-01-31:\n"
            "Gasto: 75.00 (+50.00%)\n"
            "Impresiones: 1000.00 (variación % n/d: base 0)\n"
            "Clics: n/d (falta uno de los periodos)\n"
            "Compras atribuidas: 3.00 (+50.00%)\n"
            "Valor de compras atribuido: n/d (falta uno de los periodos)\n"
            "ROAS atribuido: n/d (falta uno de los periodos)\n"
            "\n"
            "La variación es actual vs. anterior; si la base es 0 o falta un dato, la variación porcentual queda no "
            "disponible.");
}

TEST(AnomaliesText, ThresholdAndFooter) {
  // The fourth day is held against the mean of the three before it: (30 - 10) / 10 = +200%. The
  // second and third days equal their earlier average, so they are not listed.
  json answer = testing_support::json_from(R"({"data":[{"date_start":"2024-02-01","spend":"10"},
    {"date_start":"2024-02-02","spend":"10"},{"date_start":"2024-02-03","spend":"10"},
    {"date_start":"2024-02-04","spend":"30"}]})");
  EXPECT_EQ(anomalies_report(kPeriod, 50, answer, "PAUSED"),
            "Anomalías de c1 — 2024-02-01 a 2024-03-01 · umbral: 50.00%:\n"
            "• 2024-02-04: gasto 30.00, promedio previo 10.00 (+200.00%)\n"
            "\n"
            "Esto señala desviaciones observables, no determina su causa.");
  // The deviation of 200% stays below 250.5, so the same rows yield no anomaly while title and
  // footer remain. The status argument, PAUSED above and ACTIVE here, appears in neither text.
  EXPECT_EQ(anomalies_report(kPeriod, 250.5, answer, "ACTIVE"),
            "Anomalías de c1 — 2024-02-01 a 2024-03-01 · umbral: 250.50%:\n"
            "Sin anomalías según este umbral.\n"
            "\n"
            "Esto señala desviaciones observables, no determina su causa.");
}

}  // namespace
}  // namespace spendwatch
