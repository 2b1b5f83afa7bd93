// Tool argument readers, budgets, day ranges and the draft inputs.
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/guarded/create_draft.h"
#include "aux_bins/spendwatch/guarded/create_structure_draft.h"
#include "aux_bins/spendwatch/identifiers.h"
#include "aux_bins/spendwatch/input/arguments.h"
#include "aux_bins/spendwatch/input/dates.h"
#include "aux_bins/spendwatch/input/money.h"
#include "aux_bins/spendwatch/input/text_checks.h"
#include "base/json_read.h"
#include "json_text.h"

namespace spendwatch {
namespace {

using nlohmann::json;

// "value" or "!error" of a reader's result, so that tables can hold both.
template <typename T>
std::string outcome(const std::expected<T, std::string>& result) {
  // The error has to be handled first, since dereferencing an expected that holds no value is
  // undefined. The "!" also keeps an error from matching a row that expects the same words as a
  // value.
  if (!result) return "!" + result.error();
  // The branches must be chosen at compile time: the result types differ, and the code for one
  // would not fit the others. What is neither a string nor an optional string is taken to be a
  // list of strings.
  if constexpr (std::is_same_v<T, std::string>) {
    return *result;
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return result->value_or("(none)");
  } else {
    std::string joined;
    // The comma goes in only once something has been joined, so CO and US become "[CO,US]" and an
    // empty list becomes "[]", which differs from the "(none)" of an absent optional.
    for (const auto& item : *result) joined += (joined.empty() ? "" : ",") + item;
    return "[" + joined + "]";
  }
}

struct Row {
  const char* arguments;
  const char* expected;  // value, or "!" + error text
};

// Reader is a template parameter so that plain functions and lambdas that fix a key or a limit can
// both be passed. It must take the parsed arguments and return a std::expected whose error is a
// string.
template <typename Reader>
void check_rows(std::initializer_list<Row> rows, Reader reader) {
  for (const Row& row : rows) {
    // The trace names the arguments of a failing row. As EXPECT_EQ does not stop the test, the
    // rows after a failure are still checked.
    SCOPED_TRACE(row.arguments);
    EXPECT_EQ(outcome(reader(testing_support::json_from(row.arguments))), row.expected);
  }
}

TEST(Identifiers, AccountIdsAreNormalisedAndChecked) {
  // The value is trimmed first and then gets "act_" unless it already starts with it. That
  // comparison is case-sensitive, so "ACT_1" turns into "act_ACT_1". Dots are allowed inside an
  // id, yet ".." alone is refused. Blank text, a value that is not text and arguments that are not
  // an object are all reported as a missing parameter.
  check_rows(
      {
          {R"({"account_id":"123"})", "act_123"},
          {R"({"account_id":"  act_123 "})", "act_123"},
          {R"({"account_id":"ACT_1"})", "act_ACT_1"},
          {R"({"account_id":"act_"})", "act_"},
          {R"({"account_id":"a-b.c_d:9"})", "act_a-b.c_d:9"},
          {R"({"account_id":"12 3"})", "!account_id contiene caracteres no permitidos"},
          {R"({"account_id":"12/3"})", "!account_id contiene caracteres no permitidos"},
          {R"({"account_id":"ñ1"})", "!account_id contiene caracteres no permitidos"},
          {R"({"account_id":".."})", "!account_id contiene caracteres no permitidos"},
          {R"({"account_id":"   "})", "!falta el parámetro requerido: account_id"},
          {R"({"account_id":123})", "!falta el parámetro requerido: account_id"},
          {R"({"account_id":null})", "!falta el parámetro requerido: account_id"},
          {R"({})", "!falta el parámetro requerido: account_id"},
          {R"([])", "!falta el parámetro requerido: account_id"},
      },
      validated_account_id);
}

TEST(Identifiers, ResponseIdNeedsIdentifierText) {
  // The second argument only names the object in the error text. Unlike account_id, an id from an
  // answer is not trimmed, so " 1" is refused, and neither is the number 123 converted to text.
  EXPECT_EQ(outcome(response_id(testing_support::json_from(R"({"id":"123_456"})"), "ad set")), "123_456");
  EXPECT_EQ(outcome(response_id(testing_support::json_from(R"({"id":123})"), "ad")),
            "!Meta no devolvió un id válido para ad");
  EXPECT_EQ(outcome(response_id(testing_support::json_from(R"({"id":""})"), "ad")),
            "!Meta no devolvió un id válido para ad");
  EXPECT_EQ(outcome(response_id(testing_support::json_from(R"({"id":" 1"})"), "creative")),
            "!Meta no devolvió un id válido para creative");
  EXPECT_EQ(outcome(response_id(json(nullptr), "ad")), "!Meta no devolvió un id válido para ad");
}

TEST(Budgets, ParseBudget) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Two messages separate two stages: text that cannot be read as an unsigned integer gets the
  // first, and a number that was read but lies outside the limits gets the second.
  const char* not_positive = "!daily_budget_minor_units debe ser un entero positivo";
  const char* out_of_range = "!daily_budget_minor_units debe estar entre 1 y 10000000000";
  // The limit between the stages is 64 bits: 18446744073709551615 is the largest unsigned value,
  // so it is read and then found out of range, while one more overflows and counts as no integer.
  // Zero is readable and therefore also a range error. A single leading plus and leading zeros
  // disappear from the result, and blanks are not trimmed at this level.
  const Case cases[] = {
      {"5000", "5000"},
      {"+05000", "5000"},
      {"+007", "7"},
      {"1", "1"},
      {"10000000000", "10000000000"},
      {"0", out_of_range},
      {"+0", out_of_range},
      {"10000000001", out_of_range},
      {"18446744073709551615", out_of_range},
      {"18446744073709551616", not_positive},
      {"-5", not_positive},
      {"5.5", not_positive},
      {"1e3", not_positive},
      {"", not_positive},
      {"+", not_positive},
      {"-", not_positive},
      {"++5", not_positive},
      {" 5", not_positive},
      {"５", not_positive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome(parse_budget(c.text)), c.expected);
  }
}

TEST(Budgets, NormalizedBudgetValue) {
  // An empty expected value means that the input has no normal form; unlike parse_budget, this
  // function gives no reason for it.
  struct Case {
    const char* value;
    std::optional<std::string> expected;
  };
  // The JSON number 5000 and the texts "5000" and "+05000" all end up as "5000", so budgets in
  // different forms can be compared as strings. A fraction such as 5000.0 is refused although its
  // value is whole, and text with a leading blank is refused too.
  const Case cases[] = {
      {"5000", "5000"},
      {R"("5000")", "5000"},
      {R"("+05000")", "5000"},
      {"10000000000", "10000000000"},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"5000.0", std::nullopt},
      {"10000000001", std::nullopt},
      {R"(" 5000")", std::nullopt},
      {R"("abc")", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
      {"[5000]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(normalized_budget_value(testing_support::json_from(c.value)), c.expected);
  }
}

TEST(Budgets, ArgumentReaders) {
  auto required = [](const json& a) { return budget_argument(a, "daily_budget_minor_units"); };
  // The required reader trims before it parses, so " 5000 " passes here although parse_budget
  // refuses " 5". It also replaces parse_budget's two messages with one that covers both. A JSON
  // number counts as a missing parameter, since only text is read.
  check_rows(
      {
          {R"({"daily_budget_minor_units":" 5000 "})", "5000"},
          {R"({"daily_budget_minor_units":"0"})",
           "!daily_budget_minor_units debe ser un entero positivo entre 1 y 10000000000"},
          {R"({"daily_budget_minor_units":"abc"})",
           "!daily_budget_minor_units debe ser un entero positivo entre 1 y 10000000000"},
          {R"({"daily_budget_minor_units":5000})", "!falta el parámetro requerido: daily_budget_minor_units"},
          {R"({})", "!falta el parámetro requerido: daily_budget_minor_units"},
      },
      required);
  // For the optional reader a JSON number, null and blank text all mean that no budget was given.
  // Text that is there but wrong remains an error and keeps the separate messages of parse_budget.
  check_rows(
      {
          {R"({"daily_budget_minor_units":"+5000"})", "5000"},
          {R"({"daily_budget_minor_units":5000})", "(none)"},
          {R"({"daily_budget_minor_units":null})", "(none)"},
          {R"({"daily_budget_minor_units":"  "})", "(none)"},
          {R"({})", "(none)"},
          {R"({"daily_budget_minor_units":"0"})", "!daily_budget_minor_units debe estar entre 1 y 10000000000"},
          {R"({"daily_budget_minor_units":"-1"})", "!daily_budget_minor_units debe ser un entero positivo"},
      },
      optional_budget);
}

TEST(Budgets, CurrencyDivisors) {
  // The divisor turns minor units into whole ones: 5000 is 5000 JPY, 50 USD or 5 KWD. Codes of
  // three letters that are in neither special table get 100, which is also why "usd" works.
  EXPECT_EQ(currency_minor_unit_divisor("JPY"), 1u);
  EXPECT_EQ(currency_minor_unit_divisor("CLP"), 1u);
  EXPECT_EQ(currency_minor_unit_divisor("KWD"), 1000u);
  EXPECT_EQ(currency_minor_unit_divisor("TND"), 1000u);
  EXPECT_EQ(currency_minor_unit_divisor("USD"), 100u);
  EXPECT_EQ(currency_minor_unit_divisor("usd"), 100u);
  EXPECT_EQ(currency_minor_unit_divisor("jpy"), 100u);  // the tables hold upper-case codes only
  // A code that is not exactly three letters gives no divisor at all, so a caller cannot mistake a
  // malformed currency for one with 100 minor units.
  EXPECT_EQ(currency_minor_unit_divisor("US"), std::nullopt);
  EXPECT_EQ(currency_minor_unit_divisor("USDX"), std::nullopt);
  EXPECT_EQ(currency_minor_unit_divisor("U5D"), std::nullopt);
  EXPECT_EQ(currency_minor_unit_divisor("é1"), std::nullopt);  // three bytes, not letters
}

TEST(DayCounts, ClampedOrDefault) {
  struct Case {
    const char* arguments;
    std::int64_t days;
  };
  // Integers are pulled into 1 to 90, whereas values of another kind fall back to the default of
  // 30. So 500 becomes 90, but the text "7" and the fraction 7.0 become 30. 9223372036854775807
  // still fits a signed 64-bit integer and is clamped to 90; one more does not fit and gets the
  // default, not a wrapped negative number.
  const Case cases[] = {
      {R"({"days":0})", 1},
      {R"({"days":500})", 90},
      {R"({"days":-3})", 1},
      {R"({"days":14})", 14},
      {R"({"days":90})", 90},
      {R"({"days":7.0})", 30},
      {R"({"days":7.5})", 30},
      {R"({"days":"7"})", 30},
      {R"({"days":null})", 30},
      {R"({"days":9223372036854775807})", 90},
      {R"({"days":-9223372036854775808})", 1},
      {R"({"days":9223372036854775808})", 30},
      {R"({})", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Read with the servers' own JSON reader, which keeps 7.0 a fraction.
    auto arguments = base::parse_json(c.arguments);
    // The check must be fatal, because the next line dereferences the parsed result.
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(clamp_days(*arguments, kDefaultDays), c.days);
  }
  // The default is the caller's choice: the text "3" is not read as 3 and gives the 7 days of the
  // pacing default.
  EXPECT_EQ(clamp_days(testing_support::json_from(R"({"days":"3"})"), kDefaultPacingDays), 7);
  // The same rule with other limits, passed as minimum, maximum and default: 80 is an integer, so
  // it is clamped to 50 and does not fall back to 25.
  EXPECT_EQ(clamped_integer(testing_support::json_from(R"({"limit":80})"), "limit", 1, 50, 25), 50);
}

TEST(Threshold, NumberWithinTenToThousand) {
  const std::string bad = "anomaly_threshold_percent debe estar entre 10 y 1000";
  struct Case {
    const char* arguments;
    std::optional<double> threshold;
  };
  // Missing, null and text values give 50, but a number outside the limits is an error and is not
  // clamped as day counts are. Both limits belong to the range: 10 and 1000 pass, while 9.99 and
  // 1000.01 fail.
  const Case cases[] = {
      {R"({})", 50.0},
      {R"({"anomaly_threshold_percent":"5"})", 50.0},
      {R"({"anomaly_threshold_percent":null})", 50.0},
      {R"({"anomaly_threshold_percent":10})", 10.0},
      {R"({"anomaly_threshold_percent":1000})", 1000.0},
      {R"({"anomaly_threshold_percent":250.5})", 250.5},
      {R"({"anomaly_threshold_percent":9.99})", std::nullopt},
      {R"({"anomaly_threshold_percent":1000.01})", std::nullopt},
      {R"({"anomaly_threshold_percent":-50})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    auto got = anomaly_threshold(testing_support::json_from(c.arguments));
    if (c.threshold) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *c.threshold);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), bad);
    }
  }
  // JSON has no way to write infinity, so this value is built in code and not parsed. The nested
  // braces make an object with one key, because the inner pair starts with a string.
  const json infinite = {{"anomaly_threshold_percent", std::numeric_limits<double>::infinity()}};
  EXPECT_FALSE(anomaly_threshold(infinite).has_value());
}

TEST(Lists, Countries) {
  auto countries = [](const json& a) { return string_array(a, "countries"); };
  // Codes are trimmed and put in upper case before duplicates are dropped, and the first
  // occurrence keeps its place: "co", " US ", "CO" gives CO, US. One bad element fails the whole
  // list. An empty array has its own message, while a value that is not an array counts as
  // missing.
  check_rows(
      {
          {R"({"countries":["co"," US ","CO"]})", "[CO,US]"},
          {R"({"countries":["us","co","US"]})", "[US,CO]"},
          {R"({"countries":["COL"]})", "!cada país de countries debe ser un código ISO de dos letras"},
          {R"({"countries":["C1"]})", "!cada país de countries debe ser un código ISO de dos letras"},
          {R"({"countries":[""]})", "!cada país de countries debe ser un código ISO de dos letras"},
          {R"({"countries":["CO",7]})", "!cada elemento de countries debe ser texto"},
          {R"({"countries":[]})", "!countries debe tener al menos un país"},
          {R"({"countries":"CO"})", "!falta el parámetro requerido: countries"},
          {R"({"countries":null})", "!falta el parámetro requerido: countries"},
          {R"({})", "!falta el parámetro requerido: countries"},
      },
      countries);
}

TEST(Lists, SpecialAdCategories) {
  // This list is optional, so a missing key and an empty array both give an empty list. A key that
  // is present must hold an array, though: null is an error here and is not taken as absent. Case,
  // blanks and duplicates are handled as for countries.
  check_rows(
      {
          {R"({})", "[]"},
          {R"({"special_ad_categories":[]})", "[]"},
          {R"({"special_ad_categories":["housing"," HOUSING ","credit"]})", "[HOUSING,CREDIT]"},
          {R"({"special_ad_categories":["Employment"]})", "[EMPLOYMENT]"},
          {R"({"special_ad_categories":["POLITICS"]})",
           "!special_ad_categories solo acepta EMPLOYMENT, HOUSING o CREDIT"},
          {R"({"special_ad_categories":[" "]})", "!special_ad_categories solo acepta EMPLOYMENT, HOUSING o CREDIT"},
          {R"({"special_ad_categories":[1]})", "!cada special_ad_categories debe ser texto"},
          {R"({"special_ad_categories":"HOUSING"})", "!special_ad_categories debe ser un arreglo"},
          {R"({"special_ad_categories":null})", "!special_ad_categories debe ser un arreglo"},
      },
      special_ad_categories);
}

TEST(Texts, LimitedTextsCountScalarValues) {
  // The 200 two-byte letters would fail a limit counted in bytes, so accepting them shows that the
  // 200 is counted in characters.
  std::string name200;
  for (int i = 0; i < 200; ++i) name200 += "ñ";  // 400 bytes, 200 characters
  std::string name201(201, 'a');
  json args = {{"campaign_name", name200}};
  EXPECT_EQ(outcome(required_campaign_name(args)), name200);
  args["campaign_name"] = name201;
  EXPECT_EQ(outcome(required_campaign_name(args)), "!campaign_name no puede superar 200 caracteres");
  args["campaign_name"] = "  Promo\tverano  ";  // the campaign name has no control-character rule
  EXPECT_EQ(outcome(required_campaign_name(args)), "Promo\tverano");

  auto headline = [](const json& a) { return limited_text(a, "headline", 255); };
  // Trimming comes before the search for control characters, so the outer tab and newline of
  // "\tHola\n" do no harm while the tab inside "Ho\tla" is refused. U+007F and U+0085 count as
  // control characters as well. Only a missing key means none; null, blank text and numbers are
  // errors.
  check_rows(
      {
          {R"({})", "(none)"},
          {R"({"headline":"  Hola  "})", "Hola"},
          {R"({"headline":"\tHola\n"})", "Hola"},
          {R"({"headline":"   "})", "!headline debe ser texto no vacío"},
          {R"({"headline":null})", "!headline debe ser texto no vacío"},
          {R"({"headline":5})", "!headline debe ser texto no vacío"},
          {R"({"headline":"Ho\tla"})", "!headline no puede contener caracteres de control"},
          {R"({"headline":"Ho\u0085la"})", "!headline no puede contener caracteres de control"},
          {R"({"headline":"Ho\u007fla"})", "!headline no puede contener caracteres de control"},
      },
      headline);
  // The limit itself is still allowed: 256 characters fail and 255 pass.
  json long_headline = {{"headline", std::string(256, 'x')}};
  EXPECT_EQ(outcome(headline(long_headline)), "!headline no puede superar 255 caracteres");
  long_headline["headline"] = std::string(255, 'x');
  EXPECT_EQ(outcome(headline(long_headline)), std::string(255, 'x'));

  auto message = [](const json& a) { return required_limited_text(a, "message", 5000); };
  // The required form tells two cases apart: a missing key is a missing parameter, while a key
  // holding null gets the message about empty text.
  check_rows(
      {
          {R"({})", "!falta el parámetro requerido: message"},
          {R"({"message":null})", "!message debe ser texto no vacío"},
          {R"({"message":" hola "})", "hola"},
      },
      message);
  // The third argument is the fallback for a missing key; the structure draft passes on the
  // campaign name this way.
  EXPECT_EQ(outcome(named_structure_field(json::object(), "ad_name", "Base")), "Base");
}

TEST(Texts, HttpUrls) {
  struct Case {
    std::string url;
    bool valid;
  };
  std::vector<Case> cases = {
      {"https://example.com/a?b=c", true},
      {"http://", true},
      {"http://example.com/ñandú", true},
      {"ftp://example.com", false},
      {"HTTPS://example.com", false},
      {"https://exa mple.com", false},
      {"https://example.com/\u00a0", false},  // no-break space
      {"https://example.com/\u3000", false},  // ideographic space
      {"https://example.com/\x7f", false},
      {"https://example.com/\u0085", false},
      {"//example.com", false},
  };
  cases.push_back({"https://" + std::string(1992, 'a'), true});  // 2000 bytes
  cases.push_back({"https://" + std::string(1993, 'a'), false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(valid_http_url(c.url), c.valid);
  }
}

TEST(Dates, IsoDatesAndRanges) {
  EXPECT_TRUE(valid_iso_date("2024-03-01"));
  EXPECT_TRUE(valid_iso_date("2024-13-45"));  // ranges are not looked at
  EXPECT_FALSE(valid_iso_date("2024-3-01"));
  EXPECT_FALSE(valid_iso_date("2024/03/01"));
  EXPECT_FALSE(valid_iso_date("2024-03-01 "));
  EXPECT_FALSE(valid_iso_date("２024-03-0"));

  // civil_date counts days from 1 January 1970 and must also work for negative counts. Day 11016
  // is a leap day in a year divisible by 400, which the plain rule for centuries would leave out.
  EXPECT_EQ(civil_date(0), "1970-01-01");
  EXPECT_EQ(civil_date(-1), "1969-12-31");
  EXPECT_EQ(civil_date(11016), "2000-02-29");
  EXPECT_EQ(civil_date(2932896), "9999-12-31");
  const std::int64_t march_first_2024 = 19783;
  // The ranges below are worked out from this day number, so a wrong date here ends the test
  // before they are compared.
  ASSERT_EQ(civil_date(march_first_2024), "2024-03-01");
  // The last day is today minus the offset, and the first lies days - 1 before it, since both ends
  // count. From 19783 that gives 19783 - 29 = 19754, which is 1 February.
  DateRange current = date_range_with_offset_from(march_first_2024, 30, 0);
  EXPECT_EQ(current.since, "2024-02-01");
  EXPECT_EQ(current.until, "2024-03-01");
  // An offset equal to the length gives the window right before the current one: it ends on 31
  // January, the day before the other begins, so no day is counted in both.
  DateRange previous = date_range_with_offset_from(march_first_2024, 30, 30);
  EXPECT_EQ(previous.since, "2024-01-02");
  EXPECT_EQ(previous.until, "2024-01-31");
  DateRange one_day = date_range_with_offset_from(march_first_2024, 1, 0);
  EXPECT_EQ(one_day.since, "2024-03-01");
  EXPECT_EQ(one_day.until, "2024-03-01");
}

TEST(Objectives, DraftAndStructureObjectives) {
  // Missing, blank and non-text objectives fall back to OUTCOME_TRAFFIC. Given text is trimmed but
  // not changed in case, so "outcome_sales" is refused and quoted in the message.
  check_rows(
      {
          {R"({})", "OUTCOME_TRAFFIC"},
          {R"({"objective":" "})", "OUTCOME_TRAFFIC"},
          {R"({"objective":3})", "OUTCOME_TRAFFIC"},
          {R"({"objective":" OUTCOME_SALES "})", "OUTCOME_SALES"},
          {R"({"objective":"outcome_sales"})",
           "!objective no soportado: outcome_sales; usá un objetivo OUTCOME_* conocido"},
      },
      draft_objective);
  // The structure draft takes fewer objectives than the simple one: OUTCOME_SALES passes above and
  // is refused here.
  check_rows(
      {
          {R"({})", "OUTCOME_TRAFFIC"},
          {R"({"objective":"OUTCOME_LEADS"})", "OUTCOME_LEADS"},
          {R"({"objective":"OUTCOME_SALES"})",
           "!objective debe ser OUTCOME_TRAFFIC, OUTCOME_ENGAGEMENT u OUTCOME_LEADS"},
      },
      structure_objective);
  // The goal depends on the objective, so the lambda fixes one. A missing or empty goal is filled
  // in from the objective, and a given one is accepted only if it equals that same value.
  auto goal_for_leads = [](const json& a) { return structure_optimization_goal(a, "OUTCOME_LEADS"); };
  check_rows(
      {
          {R"({})", "LEAD_GENERATION"},
          {R"({"optimization_goal":""})", "LEAD_GENERATION"},
          {R"({"optimization_goal":" LEAD_GENERATION "})", "LEAD_GENERATION"},
          {R"({"optimization_goal":"LINK_CLICKS"})",
           "!optimization_goal LINK_CLICKS no coincide con objective OUTCOME_LEADS; usá LEAD_GENERATION"},
      },
      goal_for_leads);
  EXPECT_EQ(optimization_goal_for("OUTCOME_TRAFFIC"), "LINK_CLICKS");
  EXPECT_EQ(optimization_goal_for("OUTCOME_ENGAGEMENT"), "POST_ENGAGEMENT");
  check_rows(
      {
          {R"({})", "(none)"},
          {R"({"call_to_action":" "})", "(none)"},
          {R"({"call_to_action":"SHOP_NOW"})", "SHOP_NOW"},
          {R"({"call_to_action":"shop_now"})", "!call_to_action no está soportado para este borrador"},
      },
      structure_call_to_action);
}

TEST(Drafts, SimpleDraftInputsInOrder) {
  auto got = create_draft_inputs(testing_support::json_from(
      R"({"account_id":"123","campaign_name":" Verano ","daily_budget_minor_units":5000,
          "special_ad_categories":["housing","CREDIT"]})"));
  // The error text is evaluated only when the assertion fails, which matters because error() may
  // not be called on a result that holds a value.
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->account_id, "act_123");
  EXPECT_EQ(got->campaign_name, "Verano");
  EXPECT_EQ(got->objective, "OUTCOME_TRAFFIC");
  EXPECT_EQ(got->daily_budget, std::nullopt);  // a JSON number is not a budget here
  EXPECT_EQ(got->special_ad_categories, (std::vector<std::string>{"HOUSING", "CREDIT"}));

  // The first failing check decides the message.
  struct Case {
    const char* arguments;
    const char* error;
  };
  // The first four rows break more than one input, and the expected text shows which check comes
  // first: account, campaign name, objective, budget, then categories. Reordering the checks would
  // change the messages callers see.
  const Case cases[] = {
      {R"({"campaign_name":"x","objective":"BAD"})", "falta el parámetro requerido: account_id"},
      {R"({"account_id":"1","objective":"BAD"})", "falta el parámetro requerido: campaign_name"},
      {R"({"account_id":"1","campaign_name":"x","objective":"BAD","daily_budget_minor_units":"0"})",
       "objective no soportado: BAD; usá un objetivo OUTCOME_* conocido"},
      {R"({"account_id":"1","campaign_name":"x","daily_budget_minor_units":"0","special_ad_categories":1})",
       "daily_budget_minor_units debe estar entre 1 y 10000000000"},
      {R"({"account_id":"1","campaign_name":"x","special_ad_categories":1})",
       "special_ad_categories debe ser un arreglo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    auto result = create_draft_inputs(testing_support::json_from(c.arguments));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(Drafts, StructureDraftInputsDefaultsAndOrder) {
  // The smallest set of arguments that is accepted. The cases below start from it, so each failure
  // comes from the change they merge in.
  const json minimal = testing_support::json_from(
      R"({"account_id":"act_9","page_id":"77","campaign_name":"Base","daily_budget_minor_units":"5000",
          "countries":["co"],"destination_url":"https://example.com","message":"Hola"})");
  auto got = create_structure_draft_inputs(minimal);
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->account_id, "act_9");
  // The three names were not given and take the campaign name.
  EXPECT_EQ(got->ad_set_name, "Base");
  EXPECT_EQ(got->creative_name, "Base");
  EXPECT_EQ(got->ad_name, "Base");
  EXPECT_EQ(got->objective, "OUTCOME_TRAFFIC");
  EXPECT_EQ(got->optimization_goal, "LINK_CLICKS");
  EXPECT_EQ(got->daily_budget, "5000");
  EXPECT_EQ(got->countries, (std::vector<std::string>{"CO"}));
  EXPECT_EQ(got->headline, std::nullopt);
  EXPECT_EQ(got->image_url, std::nullopt);
  EXPECT_EQ(got->call_to_action, std::nullopt);
  EXPECT_TRUE(got->special_ad_categories.empty());

  struct Case {
    const char* change;  // merged into the minimal arguments
    const char* error;
  };
  // Most rows break two inputs, and the message must come from the one that is checked first. With
  // objective OUTCOME_SALES and budget "0", for example, the objective is reported. The budget is
  // required here, so null gives the missing-parameter message, while "0" gives the combined one
  // of budget_argument.
  const Case cases[] = {
      {R"({"page_id":"7 7","campaign_name":null})", "page_id contiene caracteres no permitidos"},
      {R"({"campaign_name":null,"ad_set_name":""})", "falta el parámetro requerido: campaign_name"},
      {R"({"ad_set_name":"","creative_name":""})", "ad_set_name debe ser texto no vacío"},
      {R"({"creative_name":"a\u0001","objective":"X"})", "creative_name no puede contener caracteres de control"},
      {R"({"ad_name":null,"objective":"X"})", "ad_name debe ser texto no vacío"},
      {R"({"objective":"OUTCOME_SALES","daily_budget_minor_units":"0"})",
       "objective debe ser OUTCOME_TRAFFIC, OUTCOME_ENGAGEMENT u OUTCOME_LEADS"},
      {R"({"objective":"OUTCOME_ENGAGEMENT","optimization_goal":"LINK_CLICKS","daily_budget_minor_units":"0"})",
       "optimization_goal LINK_CLICKS no coincide con objective OUTCOME_ENGAGEMENT; usá POST_ENGAGEMENT"},
      {R"({"daily_budget_minor_units":null,"countries":[]})", "falta el parámetro requerido: daily_budget_minor_units"},
      {R"({"daily_budget_minor_units":"0","countries":[]})",
       "daily_budget_minor_units debe ser un entero positivo entre 1 y 10000000000"},
      {R"({"countries":[],"destination_url":"x"})", "countries debe tener al menos un país"},
      {R"({"destination_url":"ftp://x","message":null})",
       "destination_url debe ser una URL HTTP(S) absoluta sin espacios"},
      {R"({"destination_url":" ","message":null})", "destination_url debe ser texto no vacío"},
      {R"({"message":" ","headline":" "})", "message debe ser texto no vacío"},
      {R"({"headline":" ","description":" "})", "headline debe ser texto no vacío"},
      {R"({"description":" ","image_url":"x"})", "description debe ser texto no vacío"},
      {R"({"image_url":"x y","call_to_action":"NOPE"})", "image_url debe ser una URL HTTP(S) absoluta sin espacios"},
      {R"({"call_to_action":"NOPE","special_ad_categories":1})", "call_to_action no está soportado para este borrador"},
      {R"({"special_ad_categories":["X"]})", "special_ad_categories solo acepta EMPLOYMENT, HOUSING o CREDIT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // A fresh copy for each case keeps the changes of one row out of the next.
    json arguments = minimal;
    // The parsed change needs a name of its own, because items() only refers to the object and a
    // temporary could be gone while the loop runs.
    const json change = testing_support::json_from(c.change);
    // Plain assignment is needed here, since a JSON merge patch would remove keys that are null. A
    // removed ad_name would quietly fall back to "Base", and the error expected for it would not
    // appear.
    for (const auto& [key, value] : change.items()) arguments[key] = value;  // null stays present
    auto result = create_structure_draft_inputs(arguments);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
  }
  // Changing the objective alone must also move the goal, from LINK_CLICKS in the minimal draft to
  // LEAD_GENERATION.
  json leads = minimal;
  leads["objective"] = "OUTCOME_LEADS";
  auto with_leads = create_structure_draft_inputs(leads);
  ASSERT_TRUE(with_leads.has_value());
  EXPECT_EQ(with_leads->optimization_goal, "LEAD_GENERATION");
}

}  // namespace
}  // namespace spendwatch
