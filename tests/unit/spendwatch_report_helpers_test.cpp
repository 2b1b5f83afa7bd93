// The arithmetic of the reports: sums over rows, comparison cells, spend
// anomalies, pacing and the sales/CRM payload checks.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/reports/anomalies.h"
#include "aux_bins/spendwatch/reports/common.h"
#include "aux_bins/spendwatch/reports/compare_periods.h"
#include "aux_bins/spendwatch/reports/pacing.h"
#include "aux_bins/spendwatch/reports/roas_with_sales.h"
#include "json_text.h"

namespace spendwatch {
namespace {

using nlohmann::json;

// The rows mix numbers, numeric text and unusable values. Spend is 10.5 + 4.5 = 15. Purchase value
// is 30 from the omni_purchase entry plus 12.5 from conversion_values, so 42.5. The string among
// the rows must be passed over without spoiling the sums.
TEST(PerformanceMetrics, SumsOnlyWhatMetaReported) {
  json answer = testing_support::json_from(R"({"data":[
    {"spend":"10.5","impressions":100,"actions":[{"action_type":"purchase","value":"2"}]},
    {"spend":4.5,"clicks":"abc","action_values":[{"action_type":"omni_purchase","value":30}]},
    {"spend":"inf","impressions":"NaN"},
    "not a row",
    {"conversion_values":"12.5"}
  ]})");
  PerformanceMetrics m = performance_metrics(answer);
  // ASSERT ends the test here if the metric is missing, before the next line would dereference an
  // empty value.
  ASSERT_TRUE(m.spend);
  EXPECT_DOUBLE_EQ(*m.spend, 15.0);  // the infinite spend is left out
  ASSERT_TRUE(m.impressions);
  EXPECT_DOUBLE_EQ(*m.impressions, 100.0);
  EXPECT_FALSE(m.clicks);  // non-numeric text is missing, not zero
  ASSERT_TRUE(m.purchases);
  EXPECT_DOUBLE_EQ(*m.purchases, 2.0);
  ASSERT_TRUE(m.purchase_value);
  EXPECT_DOUBLE_EQ(*m.purchase_value, 42.5);

  // None of these answers holds a usable row: data is absent, not an array or empty, or the answer
  // itself is no object. Every metric must then be absent rather than 0, since a report would show
  // 0 as a real figure.
  for (const char* empty : {R"({})", R"({"data":{}})", "null", R"({"data":[]})", "[1,2]"}) {
    SCOPED_TRACE(empty);
    PerformanceMetrics none = performance_metrics(testing_support::json_from(empty));
    EXPECT_FALSE(none.spend || none.impressions || none.clicks || none.purchases || none.purchase_value);
  }
}

// The percentage is (current - previous) / previous * 100, so 75 against 50 gives +50%.
TEST(ComparisonDelta, CellsForEveryBase) {
  struct Case {
    double current, previous;
    // A false flag wins over the numbers: 10 against 5 still gives "n/d" when either period is
    // missing.
    bool current_present, previous_present;
    const char* cell;
  };
  // The base keeps its sign in the division: 3 against -2 is 5 / -2, printed as -250% although the
  // value rose. A base as close to zero as 1e-17 counts as zero, on either side, since dividing by
  // it would give a meaningless percentage.
  const Case cases[] = {
      {75, 50, true, true, "75.00 (+50.00%)"},
      {25, 50, true, true, "25.00 (-50.00%)"},
      {50, 50, true, true, "50.00 (+0.00%)"},
      {10, 0, true, true, "10.00 (variación % n/d: base 0)"},
      {10, 1e-17, true, true, "10.00 (variación % n/d: base 0)"},
      {10, -1e-17, true, true, "10.00 (variación % n/d: base 0)"},
      {0, 4, true, true, "0.00 (-100.00%)"},
      {3, -2, true, true, "3.00 (-250.00%)"},
      {10, 5, false, true, "n/d (falta uno de los periodos)"},
      {10, 5, true, false, "n/d (falta uno de los periodos)"},
      {0, 0, false, false, "n/d (falta uno de los periodos)"},
      {0.125, 0.1, true, true, "0.12 (+25.00%)"},  // ties round to even
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(comparison_delta(c.current, c.previous, c.current_present, c.previous_present), c.cell);
  }
}

// The previous period follows from the current period's own day, not from a
// second look at the clock (which may have passed midnight meanwhile).
TEST(ComparePeriods, PreviousPeriodEndsTheDayBeforeTheCurrentOne) {
  // Days since 1970-01-01. The date is chosen so that the periods cross the end of February in a
  // leap year.
  const std::int64_t march_1_2024 = 19783;
  struct Case {
    std::int64_t days;
    const char *since, *until;
  };
  // With 7 days the current period is 2024-02-24 to 2024-03-01, so the previous one is the 7 days
  // ending 2024-02-23. With 1 day it is the leap day alone.
  const Case cases[] = {
      {30, "2024-01-02", "2024-01-31"}, {1, "2024-02-29", "2024-02-29"}, {7, "2024-02-17", "2024-02-23"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    // The range and the stored day both come from the same day number, and previous_period gets
    // nothing but this period to work from.
    CampaignPeriod period{"c1", c.days, date_range_with_offset_from(march_1_2024, c.days, 0), march_1_2024};
    DateRange previous = previous_period(period);
    EXPECT_EQ(previous.since, c.since);
    EXPECT_EQ(previous.until, c.until);
  }
}

// Builds a Meta answer with one row for each spend, dated from 2024-03-01 on. The day is appended
// after a fixed "0", so at most nine spends give valid dates.
json daily(const std::vector<json>& spends, const json& last_impressions = nullptr) {
  json rows = json::array();
  int day = 1;
  for (const json& spend : spends) {
    json row = {{"date_start", "2024-03-0" + std::to_string(day++)}};
    // A null spend leaves the member out but still uses up a date, which is how a case describes a
    // day without reported spend.
    if (!spend.is_null()) row["spend"] = spend;
    rows.push_back(row);
  }
  // Only the last row gets impressions, as the delivery check looks at the last day. A 0 is
  // written as a real zero, while null leaves the member out.
  if (!last_impressions.is_null() && !rows.empty()) rows.back()["impressions"] = last_impressions;
  return {{"data", rows}};
}

// Each day's spend is compared with the average of the earlier usable days, and a change that
// reaches the threshold in either direction gives a line. A separate check reports an ACTIVE
// campaign whose last day shows neither spend nor impressions.
TEST(AnomalyLines, SpikesDropsAndZeroDelivery) {
  struct Case {
    const char* name;
    // In percent, and inclusive: a change of exactly 200% is reported at a threshold of 200.
    double threshold;
    json answer;
    // The spend cases use PAUSED so that the last-day line cannot appear among their results.
    std::string status;
    std::vector<std::string> lines;
  };
  // In the skipped-day case the average before the last day is (10 + 12) / 2 = 11, so 30 is 19 /
  // 11 = +172.73%. Counting the missing day as zero would lower that average. An average of zero
  // gives no line, as no percentage can be formed from it.
  const std::vector<Case> cases = {
      {"spike",
       50,
       daily({"10", "10", "10", "30"}),
       "PAUSED",
       {"• 2024-03-04: gasto 30.00, promedio previo 10.00 (+200.00%)"}},
      {"spike below a high threshold", 250, daily({"10", "10", "10", "30"}), "PAUSED", {}},
      {"exactly at the threshold",
       200,
       daily({10, 10, 10, 30}),
       "PAUSED",
       {"• 2024-03-04: gasto 30.00, promedio previo 10.00 (+200.00%)"}},
      {"drop", 50, daily({"20", "20", "5"}), "PAUSED", {"• 2024-03-03: gasto 5.00, promedio previo 20.00 (-75.00%)"}},
      {"zero average before", 50, daily({"0", "0", "5"}), "PAUSED", {}},
      {"first day never judged", 10, daily({"1000"}), "PAUSED", {}},
      {"days without spend are skipped, not zero",
       50,
       daily({"10", nullptr, "12", "30"}),
       "PAUSED",
       {"• 2024-03-04: gasto 30.00, promedio previo 11.00 (+172.73%)"}},
      {"text that is no number is no spend", 50, daily({"10", "n/a", "10"}), "PAUSED", {}},
      {"infinite earlier spend left out of the average",
       50,
       daily({"10", "inf", "10"}),
       "PAUSED",
       {"• 2024-03-02: gasto inf, promedio previo 10.00 (+inf%)"}},
      {"active with nothing delivered on the last day",
       50,
       daily({"10", nullptr}, 0),
       "ACTIVE",
       {"• último día: campaña ACTIVE sin impresiones ni gasto reportado"}},
      {"active, last day with zero spend and no impressions",
       50,
       daily({"0", "0"}),
       "ACTIVE",
       {"• último día: campaña ACTIVE sin impresiones ni gasto reportado"}},
      {"paused with nothing delivered", 50, daily({"10", nullptr}, 0), "PAUSED", {}},
      {"active with impressions", 50, daily({"10", nullptr}, "5"), "ACTIVE", {}},
      {"status compared exactly", 50, daily({"10", nullptr}), "active", {}},
      {"active without rows", 50, json::object(), "ACTIVE", {}},
      {"spike and zero delivery",
       50,
       daily({"10", "0"}),
       "ACTIVE",
       {"• 2024-03-02: gasto 0.00, promedio previo 10.00 (-100.00%)",
        "• último día: campaña ACTIVE sin impresiones ni gasto reportado"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(anomaly_lines(c.threshold, c.answer, c.status), c.lines);
  }
  // Rows without date_start must still be judged, with a placeholder for the date: 40 against 10
  // is +300%.
  json no_date = {{"data", {{{"spend", "10"}}, {{"spend", "40"}}}}};
  EXPECT_EQ(anomaly_lines(50, no_date, "PAUSED"),
            std::vector<std::string>{"• fecha desconocida: gasto 40.00, promedio previo 10.00 (+300.00%)"});
}

// The daily budget of 5000 minor units at 100 to the major unit is 50 USD, or 350 over 7 days.
// Seven days of 35 make 245, and 245 / 350 is 70%. Spend is already in major units, so only the
// budget is divided.
TEST(PacingReport, BudgetInMajorUnitsOverTheWholePeriod) {
  CampaignPeriod period{"c1", 7, {"2024-02-24", "2024-03-01"}};
  json rows = daily({"35", "35", "35", "35", "35", "35", "35"});
  // The even spend keeps the anomaly section empty. The campaign is ACTIVE and the rows carry no
  // impressions, but spend on the last day is enough to hold back the no-delivery line.
  EXPECT_EQ(pacing_report(period, {5000, 100, "USD"}, "ACTIVE", 50, rows),
            "Pacing de c1 — 2024-02-24 a 2024-03-01 · estado: ACTIVE:\n"
            "Presupuesto diario: 5000.00 minor units = 50.00 USD\n"
            "Gasto esperado del periodo: 350.00 USD\n"
            "Gasto real: 245.00 USD\n"
            "Pacing: 70.00%\n"
            "\n"
            "Anomalías observables:\n"
            "Sin anomalías según este umbral.");
  // The yen has no smaller unit, so the divisor is 1: 5000 a day makes 35000 expected, and 245 of
  // that is 0.70%. Dividing by a fixed 100 would fail here.
  std::string yen = pacing_report(period, {5000, 1, "JPY"}, "PAUSED", 50, rows);
  EXPECT_NE(yen.find("Presupuesto diario: 5000.00 minor units = 5000.00 JPY\n"), std::string::npos) << yen;
  EXPECT_NE(yen.find("Gasto esperado del periodo: 35000.00 JPY\n"), std::string::npos) << yen;
  EXPECT_NE(yen.find("Pacing: 0.70%\n"), std::string::npos) << yen;
  // With 1000 minor units to the dinar, 5000 becomes 5.00 a day and 35.00 for the week.
  std::string dinar = pacing_report(period, {5000, 1000, "KWD"}, "PAUSED", 50, rows);
  EXPECT_NE(dinar.find("= 5.00 KWD\nGasto esperado del periodo: 35.00 KWD\n"), std::string::npos) << dinar;

  // When no row has a usable spend, one sentence replaces the whole report, so no pacing of 0% is
  // shown for data that is missing.
  EXPECT_EQ(pacing_report(period, {5000, 100, "USD"}, "ACTIVE", 50, daily({nullptr, "n/a"})),
            "Pacing de c1 — 2024-02-24 a 2024-03-01: Meta no devolvió gasto; no se calculó pacing.");
}

// A payload that passes every check for campaign c1 over 2024-02-01..2024-03-01.
json good_payload() {
  // The spaces around the source and the lower-case currency are deliberate: the acceptance test
  // uses them to see both values normalised.
  return testing_support::json_from(R"({"source":" crm ","campaign_id":"c1","period_start":"2024-02-01",
    "period_end":"2024-03-01","currency":"usd","revenue":1250.5,"orders":7})");
}

TEST(SalesAttributionPayload, AcceptsAnExactPayload) {
  // The checker takes the whole arguments object and finds the payload under its key. The campaign
  // and the dates passed beside it are what the payload must match.
  auto sales = sales_attribution({{"sales_attribution", good_payload()}}, "c1", {"2024-02-01", "2024-03-01"});
  ASSERT_TRUE(sales) << sales.error();
  EXPECT_EQ(sales->source, "crm");
  EXPECT_EQ(sales->campaign_id, "c1");
  EXPECT_EQ(sales->period_start, "2024-02-01");
  EXPECT_EQ(sales->period_end, "2024-03-01");
  EXPECT_EQ(sales->currency, "USD");
  EXPECT_DOUBLE_EQ(sales->revenue, 1250.5);
  // Comparing with a filled optional fails both for another number and for a missing one.
  EXPECT_EQ(sales->orders, std::optional<std::int64_t>(7));
}

TEST(SalesAttributionPayload, EachCheckInOrder) {
  struct Case {
    const char* change;  // members replaced in the good payload
    const char* error;   // "" when accepted
  };
  // The source is trimmed before line breaks are looked for, so "\n crm \n" passes and "crm\nbad"
  // does not. Currency is trimmed too, but the campaign id and the dates must match to the
  // character, which is why " c1" is refused. The largest accepted orders value is the int64
  // maximum; one more is an error, not a wrapped number.
  const Case cases[] = {
      {R"({"source":null})", "sales_attribution.source es requerido y debe ser seguro"},
      {R"({"source":"   "})", "sales_attribution.source es requerido y debe ser seguro"},
      {R"({"source":7})", "sales_attribution.source es requerido y debe ser seguro"},
      {R"({"source":"crm\nbad"})", "sales_attribution.source es requerido y debe ser seguro"},
      {R"({"source":"crm\rbad"})", "sales_attribution.source es requerido y debe ser seguro"},
      {R"({"source":"\n crm \n"})", ""},
      {R"({"campaign_id":null})", "sales_attribution.campaign_id es requerido"},
      {R"({"campaign_id":1})", "sales_attribution.campaign_id es requerido"},
      {R"({"campaign_id":" c1"})", "sales_attribution.campaign_id no coincide con la campaña"},
      {R"({"campaign_id":"c2"})", "sales_attribution.campaign_id no coincide con la campaña"},
      {R"({"period_start":null})", "sales_attribution.period_start es requerido"},
      {R"({"period_end":20240301})", "sales_attribution.period_end es requerido"},
      {R"({"period_start":"2024-02-02"})", "sales_attribution debe cubrir exactamente el periodo solicitado"},
      {R"({"period_end":"2024-02-29"})", "sales_attribution debe cubrir exactamente el periodo solicitado"},
      {R"({"period_end":"2024-03-01 "})", "sales_attribution debe cubrir exactamente el periodo solicitado"},
      {R"({"currency":"US"})", "sales_attribution.currency debe ser un código ISO 4217"},
      {R"({"currency":"US1"})", "sales_attribution.currency debe ser un código ISO 4217"},
      {R"({"currency":null})", "sales_attribution.currency debe ser un código ISO 4217"},
      {R"({"currency":" eur "})", ""},
      {R"({"revenue":"100"})", "sales_attribution.revenue debe ser un número no negativo"},
      {R"({"revenue":-0.01})", "sales_attribution.revenue debe ser un número no negativo"},
      {R"({"revenue":null})", "sales_attribution.revenue debe ser un número no negativo"},
      {R"({"revenue":0})", ""},
      {R"({"revenue":100})", ""},
      {R"({"orders":0})", ""},
      {R"({"orders":-1})", "sales_attribution.orders debe ser un entero no negativo"},
      {R"({"orders":2.5})", "sales_attribution.orders debe ser un entero no negativo"},
      {R"({"orders":"3"})", "sales_attribution.orders debe ser un entero no negativo"},
      {R"({"orders":9223372036854775807})", ""},
      {R"({"orders":9223372036854775808})", "sales_attribution.orders debe ser un entero no negativo"},
      // The first failing check decides the message.
      {R"({"currency":"x","revenue":"y","campaign_id":"c2"})",
       "sales_attribution.campaign_id no coincide con la campaña"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Each case starts from a new good payload, so only its own change can cause the error.
    json payload = good_payload();
    const json change = testing_support::json_from(c.change);
    // A null in the change is stored as a null member and does not remove it, so members that are
    // really absent need their own loop below.
    for (const auto& [key, value] : change.items()) payload[key] = value;
    auto sales = sales_attribution({{"sales_attribution", payload}}, "c1", {"2024-02-01", "2024-03-01"});
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(sales) << sales.error();
    } else {
      // The error may be read only when there is no value. ASSERT guarantees that, but it also
      // ends the whole test, so the cases after a failure are not run.
      ASSERT_FALSE(sales);
      EXPECT_EQ(sales.error(), c.error);
    }
  }
  // The payload's own type is checked before any member is looked up, so null, an array, text and
  // a number all get the same message.
  for (const char* not_object : {"null", "[]", "\"crm\"", "5"}) {
    auto sales = sales_attribution({{"sales_attribution", testing_support::json_from(not_object)}}, "c1",
                                   {"2024-02-01", "2024-03-01"});
    ASSERT_FALSE(sales);
    EXPECT_EQ(sales.error(), "sales_attribution debe ser un objeto");
  }
  // A missing member must give the same message as a null one. Orders is not in this list because
  // it is optional.
  const std::pair<const char*, const char*> absent[] = {
      {"source", "sales_attribution.source es requerido y debe ser seguro"},
      {"campaign_id", "sales_attribution.campaign_id es requerido"},
      {"period_start", "sales_attribution.period_start es requerido"},
      {"period_end", "sales_attribution.period_end es requerido"},
      {"currency", "sales_attribution.currency debe ser un código ISO 4217"},
      {"revenue", "sales_attribution.revenue debe ser un número no negativo"},
  };
  for (const auto& [key, error] : absent) {
    json payload = good_payload();
    payload.erase(key);
    auto missing = sales_attribution({{"sales_attribution", payload}}, "c1", {"2024-02-01", "2024-03-01"});
    ASSERT_FALSE(missing) << key;
    EXPECT_EQ(missing.error(), error);
  }
  json without_orders = good_payload();
  without_orders.erase("orders");
  auto sales = sales_attribution({{"sales_attribution", without_orders}}, "c1", {"2024-02-01", "2024-03-01"});
  ASSERT_TRUE(sales) << sales.error();
  // Left-out orders stay empty instead of becoming 0, which keeps "not reported" apart from "no
  // orders".
  EXPECT_FALSE(sales->orders);
}

}  // namespace
}  // namespace spendwatch
