/*
 * Converts between Graph's JSON and the values the tools work with. The readers accept numbers
 * sent as JSON numbers or as text and return nothing for what they cannot use; purchase totals and
 * ROAS are built on them. The formatters give two-decimal text with fixed spellings for NaN and
 * infinity. The writers at the end build compact JSON strings from typed values. No function keeps
 * changing state between calls.
 */
#include "aux_bins/spendwatch/graph_values.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/input/money.h"
#include "base/ascii.h"
#include "base/json_read.h"
#include "base/json_write.h"

namespace spendwatch {
namespace {

// `lower` is given in lower case.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  // The equal size turns the prefix test into full equality, so "info" does not match "inf".
  return text.size() == lower.size() && base::starts_with_ignoring_ascii_case(text, lower);
}

// Digits with at most one point and at least one digit, then an optional
// exponent with at least one digit.
bool is_decimal_syntax(std::string_view text) {
  std::size_t i = 0;
  // Counts digits on both sides of the point, so "5." and ".5" pass while "." alone fails. A sign
  // is not accepted here; parse_float_text removes it first.
  std::size_t digits = 0;
  while (i < text.size() && base::is_ascii_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && base::is_ascii_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && base::is_ascii_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  // Anything left over rejects the text: "1.2.3" stops at its second point, and "12 " at the
  // space.
  return i == text.size();
}

std::string formatted(const char* format, double value) {
  std::array<char, 400> buffer{};  // the largest double has 309 integer digits
  int n = std::snprintf(buffer.data(), buffer.size(), format, value);
  if (n < 0) return {};
  // snprintf returns the length it wanted to write, which can exceed the buffer; the smaller count
  // keeps the copy in bounds and leaves out the terminator.
  return std::string(buffer.data(),
                     static_cast<std::size_t>(n) < buffer.size() ? static_cast<std::size_t>(n) : buffer.size() - 1);
}

constexpr auto kPurchaseActionTypes = std::to_array<std::string_view>(
    {"purchase", "omni_purchase", "onsite_web_purchase", "offsite_conversion.fb_pixel_purchase"});

}  // namespace

const nlohmann::json& member_or_null(const nlohmann::json& object, std::string_view key) {
  // Static, because the function returns a reference that must outlive the call. Callers cannot
  // tell an absent member from one holding null.
  static const nlohmann::json kNull;
  const nlohmann::json* value = base::json_member(object, key);
  return value == nullptr ? kNull : *value;
}

bool member_is_true(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = base::json_member(object, key);
  return value != nullptr && base::json_is_true(*value);
}

AnswerRows answer_rows(const nlohmann::json& answer) {
  const nlohmann::json* data = base::json_member(answer, "data");
  return data == nullptr ? AnswerRows{} : base::json_items(*data);
}

std::optional<double> parse_float_text(std::string_view text) {
  // The sign is split off only for the word and syntax checks; strtod later reads the full text.
  // "-1.5e3" is checked as "1.5e3" and gives -1500, while "--1" and empty text give nothing.
  bool negative = false;
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_ascii_case(body, "nan")) {
    return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
  }
  if (!is_decimal_syntax(body)) return std::nullopt;
  // The syntax is checked above, so strtod reads exactly this text (correctly
  // rounded, overflowing to infinity); the program runs in the "C" locale.
  std::string copy(text);
  // strtod needs a terminated string, which a string_view does not promise, hence the copy.
  return std::strtod(copy.c_str(), nullptr);
}

std::optional<double> numeric_value(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return parse_float_text(value.get_ref<const std::string&>());
  // Booleans, null, arrays and objects are not numbers here, so they give nothing rather than 0.
  return std::nullopt;
}

std::optional<double> numeric_member(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = base::json_member(object, key);
  if (value == nullptr) return std::nullopt;
  return numeric_value(*value);
}

std::optional<std::string> text_member(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = base::json_member(object, key);
  const std::string* text = value == nullptr ? nullptr : base::json_text(*value);
  if (text == nullptr) return std::nullopt;
  return *text;
}

// glibc's %.2f rounds the exact binary value to nearest with ties to even.
std::string two_decimals(double value) {
  // NaN and infinity are handled before printf, whose own spelling of NaN can vary with its sign
  // bit.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return formatted("%.2f", value);
}

std::string signed_two_decimals(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "+inf";
  // The plus flag marks gains: 3.5 gives "+3.50", and zero gives "+0.00".
  return formatted("%+.2f", value);
}

std::string display_number(const nlohmann::json& row, std::string_view key) {
  const nlohmann::json* value = base::json_member(row, key);
  if (value == nullptr) return "n/d";
  if (value->is_number()) return two_decimals(value->get<double>());
  if (value->is_string()) {
    const auto& text = value->get_ref<const std::string&>();
    auto number = parse_float_text(text);
    // The text "12.5" becomes "12.50", while text that is no number is shown unchanged. Null and
    // other types end as "n/d".
    return number ? two_decimals(*number) : text;
  }
  return "n/d";
}

bool is_purchase_action_type(std::string_view type) {
  for (std::string_view t : kPurchaseActionTypes) {
    if (type == t) return true;
  }
  return false;
}

std::optional<double> action_value(const nlohmann::json& row, std::string_view key) {
  const nlohmann::json* list = base::json_member(row, key);
  if (list == nullptr || !list->is_array()) return std::nullopt;
  // Empty until a purchase entry with a usable value is found, so callers can tell no purchases
  // from a total of 0. Values "10" and 2.5 add up to 12.5; entries of other types or without a
  // number are skipped.
  std::optional<double> sum;
  for (const auto& action : *list) {
    auto type = text_member(action, "action_type");
    if (!type || !is_purchase_action_type(*type)) continue;
    auto value = numeric_member(action, "value");
    if (!value) continue;
    sum = sum ? *sum + *value : *value;
  }
  return sum;
}

std::optional<double> purchase_value(const nlohmann::json& row) {
  // The first source that yields a value wins, and a total of 0 counts as one. The last step
  // covers conversion_values sent as a plain number instead of a list.
  if (auto v = action_value(row, "action_values")) return v;
  if (auto v = action_value(row, "conversion_values")) return v;
  return numeric_member(row, "conversion_values");
}

std::optional<double> purchase_roas(const nlohmann::json& row) {
  // A ROAS present in the row is preferred to a computed one, first as an action list, then as a
  // plain number.
  if (auto v = action_value(row, "purchase_roas")) return v;
  if (auto v = numeric_member(row, "purchase_roas")) return v;
  auto spend = numeric_member(row, "spend");
  auto value = purchase_value(row);
  // Value 50 over spend 20 gives 2.5. Zero, negative or NaN spend fails the test, so there is no
  // division by zero.
  if (spend && value && *spend > 0) return *value / *spend;
  return std::nullopt;
}

std::string campaign_status(const nlohmann::json& campaign) {
  // effective_status is tried first; "status" is read only when the former has no text.
  for (const char* key : {"effective_status", "status"}) {
    if (auto text = text_member(campaign, key)) return *text;
  }
  return "UNKNOWN";
}

std::string account_status_label(const nlohmann::json& account) {
  const nlohmann::json* value = base::json_member(account, "account_status");
  if (value == nullptr || !value->is_number_integer()) return "desconocido";
  // is_number_integer is also true for unsigned values, and one above INT64_MAX would not keep its
  // value in the signed read below.
  if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return "desconocido";  // not a signed 64-bit integer
  }
  auto code = value->get<std::int64_t>();
  switch (code) {
    case 1: return "activa";
    case 2: return "deshabilitada";
    case 3: return "sin liquidar";
    case 7: return "en revisión de riesgo";
    case 8: return "liquidación pendiente";
    case 9: return "en periodo de gracia";
    case 100: return "cierre pendiente";
    case 101: return "cerrada";
    default: return "código " + std::to_string(code);
  }
}

std::optional<std::string> normalized_budget_value(const nlohmann::json& value) {
  // Tested first because is_number_integer also accepts unsigned values. Fractional JSON numbers
  // such as 500.0 match no branch and give nothing.
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n >= 1 && n <= kMaxBudgetMinorUnits) return std::to_string(n);
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (n >= 1 && static_cast<std::uint64_t>(n) <= kMaxBudgetMinorUnits) return std::to_string(n);
    return std::nullopt;
  }
  if (value.is_string()) {
    // Text follows the rules of parse_budget, but its error is dropped: the caller learns only
    // that there is no usable budget.
    auto parsed = parse_budget(value.get_ref<const std::string&>());
    if (parsed) return *parsed;
  }
  return std::nullopt;
}

std::string time_range_value(const DateRange& range) {
  // Gives, for example, {"since":"2024-01-01","until":"2024-01-31"}.
  return base::to_compact_json(nlohmann::json{{"since", range.since}, {"until", range.until}});
}

std::string text_list_value(const std::vector<std::string>& texts) {
  return base::to_compact_json(nlohmann::json::array_t(texts.begin(), texts.end()));
}

// Only the countries vary; platforms and positions are fixed, so each ad set using this value is
// limited to the Facebook feed and the Instagram stream.
std::string targeting_value(const std::vector<std::string>& countries) {
  nlohmann::json geo_locations = nlohmann::json::object();
  geo_locations["countries"] = countries;
  nlohmann::json targeting = nlohmann::json::object();
  targeting["facebook_positions"] = nlohmann::json::array({"feed"});
  targeting["geo_locations"] = std::move(geo_locations);
  targeting["instagram_positions"] = nlohmann::json::array({"stream"});
  targeting["publisher_platforms"] = nlohmann::json::array({"facebook", "instagram"});
  return base::to_compact_json(targeting);
}

std::string promoted_page_value(const std::string& page_id) {
  nlohmann::json promoted_object = nlohmann::json::object();
  promoted_object["page_id"] = page_id;
  return base::to_compact_json(promoted_object);
}

std::string creative_reference_value(const std::string& creative_id) {
  nlohmann::json creative = nlohmann::json::object();
  creative["creative_id"] = creative_id;
  return base::to_compact_json(creative);
}

std::string link_story_value(const LinkStory& story) {
  nlohmann::json link_data = nlohmann::json::object();
  // Optional parts that are absent leave their key out instead of sending null. The link is
  // written twice when there is a button: inside the button's value and in link_data itself.
  if (story.call_to_action) {
    nlohmann::json value = nlohmann::json::object();
    value["link"] = story.link;
    nlohmann::json button = nlohmann::json::object();
    button["type"] = *story.call_to_action;
    button["value"] = std::move(value);
    link_data["call_to_action"] = std::move(button);
  }
  if (story.description) link_data["description"] = *story.description;
  link_data["link"] = story.link;
  link_data["message"] = story.message;
  // The headline travels under "name" and the image URL under "picture", not under the names the
  // struct uses.
  if (story.headline) link_data["name"] = *story.headline;
  if (story.image_url) link_data["picture"] = *story.image_url;
  nlohmann::json spec = nlohmann::json::object();
  spec["link_data"] = std::move(link_data);
  spec["page_id"] = story.page_id;
  return base::to_compact_json(spec);
}

}  // namespace spendwatch
