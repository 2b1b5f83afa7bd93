// Reading Meta's answers: HTTP bodies to values or texts, numbers of insight
// rows and their two-decimal text.
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/meta_ads_client.h"
#include "fake_meta_ads.h"
#include "json_text.h"

namespace spendwatch {
namespace {

using nlohmann::json;

// The whole text has to be one number: surrounding spaces, a trailing "abc", a comma or a
// hexadecimal form give nothing. Digits may be missing on one side of the point but not on both,
// and an exponent needs at least one digit. Letter case does not matter for inf and nan.
TEST(ParseFloatText, ReadsWhatAFloatParserReads) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Too large a value is not a failure: 1e999 lies beyond the range of a double and reads as
  // infinity.
  const Case cases[] = {
      {"12.5", 12.5},
      {"+3", 3.0},
      {"-0.25", -0.25},
      {"1e3", 1000.0},
      {"1E-2", 0.01},
      {"2.5e+1", 25.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"007", 7.0},
      {"inf", inf},
      {"-Infinity", -inf},
      {"INF", inf},
      {"+iNfInItY", inf},
      {"1e999", inf},
      {"", std::nullopt},
      {"+", std::nullopt},
      {".", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0x10", std::nullopt},
      {"1,5", std::nullopt},
      {"infinit", std::nullopt},
      {"nan(1)", std::nullopt},
      {"--1", std::nullopt},
      {"12abc", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_float_text(c.text), c.value);
  }
  // NaN compares unequal to itself, so these texts cannot sit in the table above and go through
  // isnan instead.
  for (const char* nan_text : {"nan", "NaN", "-nan", "+NAN"}) {
    auto value = parse_float_text(nan_text);
    ASSERT_TRUE(value.has_value()) << nan_text;
    EXPECT_TRUE(std::isnan(*value)) << nan_text;
  }
}

TEST(TwoDecimals, RoundsTheExactBinaryValueWithTiesToEven) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* plain;
    const char* sign;
  };
  // 0.125 and 0.375 have exact binary forms, so both are true ties: 0.12 and 0.38 win because
  // their last digits are even. 2.675 has no exact form and is stored slightly below, so it
  // becomes 2.67; scaling by 100 before rounding could turn such a value into a false tie.
  const Case cases[] = {
      {0.125, "0.12", "+0.12"},  // exact tie: even digit
      {0.375, "0.38", "+0.38"},  // exact tie: even digit
      {-0.125, "-0.12", "-0.12"},   {1.125, "1.12", "+1.12"},
      {0.005, "0.01", "+0.01"},  // binary value lies above the tie
      {0.015, "0.01", "+0.01"},  // binary value lies below the tie
      {2.675, "2.67", "+2.67"},  // binary value lies below the tie
      {1.005, "1.00", "+1.00"},     {7.0, "7.00", "+7.00"},
      {-1.5, "-1.50", "-1.50"},     {0.0, "0.00", "+0.00"},
      {200.0, "200.00", "+200.00"}, {1e20, "100000000000000000000.00", "+100000000000000000000.00"},
      {inf, "inf", "+inf"},         {-inf, "-inf", "-inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(two_decimals(c.value), c.plain);
    EXPECT_EQ(signed_two_decimals(c.value), c.sign);
  }
  // The sign of a NaN is dropped, and the signed form adds no plus to it.
  EXPECT_EQ(two_decimals(std::nan("")), "NaN");
  EXPECT_EQ(signed_two_decimals(-std::nan("")), "NaN");
}

TEST(DisplayNumber, NumbersAndNumericTextAsTwoDecimals) {
  // Text that is no number is shown as it stands (c), while null, an array and a missing key all
  // become n/d. Numeric text is parsed first, so "1e2" shows as 100.00 and "-INF" in the spelling
  // of two_decimals.
  const json row = {{"a", "12.3456"}, {"b", 7},     {"c", "alto"},        {"d", nullptr}, {"e", "nan"},
                    {"f", "-INF"},    {"g", 0.125}, {"h", json::array()}, {"i", "1e2"}};
  EXPECT_EQ(display_number(row, "a"), "12.35");
  EXPECT_EQ(display_number(row, "b"), "7.00");
  EXPECT_EQ(display_number(row, "c"), "alto");
  EXPECT_EQ(display_number(row, "d"), "n/d");
  EXPECT_EQ(display_number(row, "e"), "NaN");
  EXPECT_EQ(display_number(row, "f"), "-inf");
  EXPECT_EQ(display_number(row, "g"), "0.12");
  EXPECT_EQ(display_number(row, "h"), "n/d");
  EXPECT_EQ(display_number(row, "i"), "100.00");
  EXPECT_EQ(display_number(row, "missing"), "n/d");
  EXPECT_EQ(display_number(json::array(), "a"), "n/d");
}

TEST(ActionValue, AddsEveryPurchaseTypeAndSkipsTheRest) {
  struct Case {
    const char* row;
    std::optional<double> value;
  };
  // The first two rows add up to 2 + 3 = 5 and 1.5 + 10 = 11.5, the link click of 100 left out. An
  // absent result means no purchase entry had a usable value, which is kept apart from a purchase
  // worth 0. The type is matched with its letter case, and entries that have no type or are no
  // objects are passed over.
  const Case cases[] = {
      {R"({"actions":[{"action_type":"purchase","value":"2"},{"action_type":"omni_purchase","value":3}]})", 5.0},
      {R"({"actions":[{"action_type":"onsite_web_purchase","value":"1.5"},
                      {"action_type":"offsite_conversion.fb_pixel_purchase","value":"1e1"},
                      {"action_type":"link_click","value":"100"}]})",
       11.5},
      {R"({"actions":[{"action_type":"purchase","value":"n/a"},{"action_type":"purchase","value":null}]})",
       std::nullopt},
      {R"({"actions":[{"action_type":"link_click","value":"4"}]})", std::nullopt},
      {R"({"actions":[{"action_type":"Purchase","value":"4"},{"value":"4"},"purchase"]})", std::nullopt},
      {R"({"actions":[{"action_type":"purchase","value":"0"}]})", 0.0},
      {R"({"actions":{"action_type":"purchase","value":"2"}})", std::nullopt},
      {R"({"actions":[]})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(action_value(testing_support::json_from(c.row), "actions"), c.value);
  }
}

TEST(PurchaseValue, ActionValuesThenConversionValues) {
  struct Case {
    const char* row;
    std::optional<double> value;
  };
  // The two lists carry different amounts so that the result tells which one was read. The second
  // is used when the first holds no purchase, not just when it is missing, and conversion_values
  // may also be a plain number or numeric text.
  const Case cases[] = {
      {R"({"action_values":[{"action_type":"purchase","value":"50"}],
           "conversion_values":[{"action_type":"purchase","value":"70"}]})",
       50.0},
      {R"({"action_values":[{"action_type":"link_click","value":"50"}],
           "conversion_values":[{"action_type":"omni_purchase","value":"70"}]})",
       70.0},
      {R"({"conversion_values":"80.5"})", 80.5},
      {R"({"conversion_values":9})", 9.0},
      {R"({"conversion_values":"mucho"})", std::nullopt},
      {R"({"spend":"10"})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(purchase_value(testing_support::json_from(c.row)), c.value);
  }
}

TEST(PurchaseRoas, MetaListThenPlainValueThenValueOverSpend) {
  struct Case {
    const char* row;
    std::optional<double> value;
  };
  // The first row would give 50 / 10 = 5 from value over spend, so 3.456 shows that the list wins.
  // Without a usable list or plain value the ratio is computed: 50 / 25 = 2, and 30 / 10 = 3 when
  // the list holds just a link click. Zero or negative spend gives no ratio, nor does a row
  // without a purchase value.
  const Case cases[] = {
      {R"({"purchase_roas":[{"action_type":"omni_purchase","value":"3.456"}],"spend":"10",
           "action_values":[{"action_type":"purchase","value":"50"}]})",
       3.456},
      {R"({"purchase_roas":"2.5","spend":"10"})", 2.5},
      {R"({"spend":"25","action_values":[{"action_type":"purchase","value":"50"}]})", 2.0},
      {R"({"spend":25,"conversion_values":"50"})", 2.0},
      {R"({"spend":"0","action_values":[{"action_type":"purchase","value":"50"}]})", std::nullopt},
      {R"({"spend":"-5","action_values":[{"action_type":"purchase","value":"50"}]})", std::nullopt},
      {R"({"spend":"25"})", std::nullopt},
      {R"({"purchase_roas":[{"action_type":"link_click","value":"9"}],"spend":"10",
           "action_values":[{"action_type":"purchase","value":"30"}]})",
       3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(purchase_roas(testing_support::json_from(c.row)), c.value);
  }
}

TEST(StatusLabels, AccountStatusCodes) {
  struct Case {
    const char* account;
    const char* label;
  };
  // Integers are the one accepted form: the text "1" and 1.0 are unknown. An integer without a
  // label is shown with its number, a negative one too. 18446744073709551615 is 2^64 - 1, which
  // would wrap to -1 as a signed 64-bit number, and must give the unknown label instead of a code.
  const Case cases[] = {
      {R"({"account_status":1})", "activa"},
      {R"({"account_status":2})", "deshabilitada"},
      {R"({"account_status":3})", "sin liquidar"},
      {R"({"account_status":7})", "en revisión de riesgo"},
      {R"({"account_status":8})", "liquidación pendiente"},
      {R"({"account_status":9})", "en periodo de gracia"},
      {R"({"account_status":100})", "cierre pendiente"},
      {R"({"account_status":101})", "cerrada"},
      {R"({"account_status":42})", "código 42"},
      {R"({"account_status":-4})", "código -4"},
      {R"({"account_status":"1"})", "desconocido"},
      {R"({"account_status":1.0})", "desconocido"},
      {R"({"account_status":18446744073709551615})", "desconocido"},
      {R"({"account_status":null})", "desconocido"},
      {R"({})", "desconocido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    EXPECT_EQ(account_status_label(testing_support::json_from(c.account)), c.label);
  }
}

TEST(StatusLabels, CampaignStatusPrefersEffectiveStatus) {
  EXPECT_EQ(campaign_status(testing_support::json_from(R"({"status":"ACTIVE","effective_status":"CAMPAIGN_PAUSED"})")),
            "CAMPAIGN_PAUSED");
  // An effective_status that is not text is passed over as if it were missing.
  EXPECT_EQ(campaign_status(testing_support::json_from(R"({"status":"PAUSED","effective_status":3})")), "PAUSED");
  EXPECT_EQ(campaign_status(testing_support::json_from(R"({"status":null})")), "UNKNOWN");
  EXPECT_EQ(campaign_status(json(nullptr)), "UNKNOWN");
}

// The three reads every report shares, against a scripted client: the calls
// they make and what they make of the answers.
TEST(SharedReads, SnapshotAndInsightsAskForExactlyTheirFields) {
  testing::FakeMetaAds meta;
  // One answer for each call below, in call order: a snapshot, two insight reads, and a snapshot
  // that fails.
  meta.answers = {json{{"id", "42"}}, json{{"data", json::array()}}, json{{"data", json::array()}},
                  std::unexpected(std::string("Unsupported get request."))};
  EXPECT_EQ(fetch_campaign_snapshot(meta, "42").value(), json({{"id", "42"}}));
  EXPECT_TRUE(fetch_insights(meta, "42", kPeriodInsightFields, {"2024-02-01", "2024-03-01"}).has_value());
  EXPECT_TRUE(fetch_insights(meta, "42", kPeriodInsightFields, {"2024-02-01", "2024-03-01"}, {{"time_increment", "1"}})
                  .has_value());
  EXPECT_EQ(fetch_campaign_snapshot(meta, "42").error(), "Unsupported get request.");  // passed on unchanged

  // Spelled out instead of taken from kPeriodInsightFields, so that a change to that list fails
  // here.
  const std::string fields =
      "date_start,date_stop,spend,impressions,clicks,actions,action_values,conversion_values,purchase_roas";
  const std::string range = R"({"since":"2024-02-01","until":"2024-03-01"})";
  // Stops the test here if a call is missing, as the lines below index the recorded calls.
  ASSERT_EQ(meta.calls.size(), 4u);
  for (const auto& call : meta.calls) EXPECT_EQ(call.method, "GET");
  EXPECT_EQ(meta.calls[0].path, "/42");
  EXPECT_EQ(meta.calls[0].params, (Params{{"fields", "id,name,status,effective_status,daily_budget,account_id"}}));
  EXPECT_EQ(meta.calls[1].path, "/42/insights");
  EXPECT_EQ(meta.calls[1].params, (Params{{"fields", fields}, {"time_range", range}}));
  EXPECT_EQ(meta.calls[2].params, (Params{{"fields", fields}, {"time_range", range}, {"time_increment", "1"}}));
}

TEST(SharedReads, AccountCurrencyIsThreeLettersUpperCased) {
  const char* invalid = "Meta no devolvió una moneda ISO válida para la cuenta";
  // Outer spaces go and letters are raised, so " usd " gives USD; after that exactly three letters
  // must remain, which U5D fails by its digit. 840 fails as a number in place of text, and an
  // answer that is no object gets the same message.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"currency":" usd "})", "USD"},  {R"({"currency":"JPY"})", "JPY"},
      {R"({"currency":"US"})", invalid},   {R"({"currency":"U5D"})", invalid},
      {R"({"currency":"USDX"})", invalid}, {R"({"currency":840})", invalid},
      {R"({"id":"act_1"})", invalid},      {"[]", invalid},
  };
  for (const auto& [answer, expected] : cases) {
    SCOPED_TRACE(answer);
    testing::FakeMetaAds meta;
    meta.answers.push_back(testing_support::json_from(answer));
    auto got = account_currency(meta, "act_1");
    // Code and error are both strings, so one expected text covers either outcome.
    EXPECT_EQ(got ? *got : got.error(), expected);
    ASSERT_EQ(meta.calls.size(), 1u);
    EXPECT_EQ(meta.calls[0].path, "/act_1");
    EXPECT_EQ(meta.calls[0].params, (Params{{"fields", "currency"}}));
  }
  testing::FakeMetaAds failing;
  // An error from the client is passed on as it is, not replaced by the invalid-currency text.
  failing.answers.push_back(std::unexpected(std::string("Unsupported get request.")));
  EXPECT_EQ(account_currency(failing, "act_1").error(), "Unsupported get request.");
}

}  // namespace
}  // namespace spendwatch
