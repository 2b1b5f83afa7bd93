#pragma once
// The JSON of spendwatch's Graph exchanges, worked on in this one file (the
// others see only the forward declaration of the JSON type):
//  - the answer as the tools hold it (GraphAnswer) and the values read out of
//    it: members, rows, numbers of insight rows and their two-decimal text,
//    budgets, and the fixed labels of Meta states;
//  - the structured request parameters (time range, targeting, …), written
//    as compact JSON text.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "aux_bins/spendwatch/input/dates.h"
#include "platform/graph_api.h"
#include "platform/http_client.h"

namespace spendwatch {

// A decoded Graph answer, read as the JSON value it holds.
using GraphAnswer = platform::graph::Answer;

// The member `key` of an object, null when absent (or `object` is no object).
const nlohmann::json& member_or_null(const nlohmann::json& object, std::string_view key);
// True only when the member is the JSON value true.
bool member_is_true(const nlohmann::json& object, std::string_view key);

// The rows of an answer's "data" list, in order; none when it is missing or no list.
using AnswerRows = std::vector<const nlohmann::json*>;
AnswerRows answer_rows(const nlohmann::json& answer);

// Text read as a float parser reads it: optional sign, digits with an
// optional point, optional exponent; "inf", "infinity" and "nan" in any case.
// No white space, no hexadecimal.
std::optional<double> parse_float_text(std::string_view text);

// A JSON number, or text that parse_float_text accepts.
std::optional<double> numeric_value(const nlohmann::json& value);
// numeric_value of a member; nothing when absent (or `object` is no object).
std::optional<double> numeric_member(const nlohmann::json& object, std::string_view key);
// The member's text when it is a JSON string.
std::optional<std::string> text_member(const nlohmann::json& object, std::string_view key);

// Fixed notation with two decimals, rounding the exact binary value with ties
// to even; "inf", "-inf", "NaN".
std::string two_decimals(double value);
// The same, always signed ("+0.00", "-1.25"); "+inf", "-inf", "NaN".
std::string signed_two_decimals(double value);

// Number member as two-decimal text, other text unchanged, else "n/d".
std::string display_number(const nlohmann::json& row, std::string_view key);

// Sum of the purchase values of an action list member, or nothing when none counted.
std::optional<double> action_value(const nlohmann::json& row, std::string_view key);
// action_values, then conversion_values (list, then plain number).
std::optional<double> purchase_value(const nlohmann::json& row);
// purchase_roas (list, then plain number), then purchase value / spend.
std::optional<double> purchase_roas(const nlohmann::json& row);

// The action types that count as purchases.
bool is_purchase_action_type(std::string_view type);

// "effective_status" text, else "status" text, else "UNKNOWN".
std::string campaign_status(const nlohmann::json& campaign);

// Label of an ad account's "account_status" ("activa", "código 42", "desconocido", …).
std::string account_status_label(const nlohmann::json& account);

// A budget read from Meta: a JSON integer within 1..10000000000, or text
// (untrimmed) that parse_budget accepts; nothing otherwise.
std::optional<std::string> normalized_budget_value(const nlohmann::json& value);

// Request parameter values, as compact JSON text.

// "time_range": {"since":…,"until":…}.
std::string time_range_value(const DateRange& range);
// A list of texts ("special_ad_categories"): ["HOUSING"], [] when empty.
std::string text_list_value(const std::vector<std::string>& texts);
// "targeting": feed and stream placements on Facebook and Instagram in the given countries.
std::string targeting_value(const std::vector<std::string>& countries);
// "promoted_object" of a Page: {"page_id":…}.
std::string promoted_page_value(const std::string& page_id);
// "creative" of an ad: {"creative_id":…}.
std::string creative_reference_value(const std::string& creative_id);

// A link post of a Page, as a creative's "object_story_spec".
struct LinkStory {
  std::string page_id;
  std::string link;
  std::string message;
  std::optional<std::string> headline;  // sent as "name"
  std::optional<std::string> description;
  std::optional<std::string> image_url;       // sent as "picture"
  std::optional<std::string> call_to_action;  // a button type; the button opens `link`
};
// {"link_data": …, "page_id": …}; the optional members appear only when given.
std::string link_story_value(const LinkStory& story);

}  // namespace spendwatch
