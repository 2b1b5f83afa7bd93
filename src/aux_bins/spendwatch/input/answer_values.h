#pragma once
// Values read out of Graph answers: members, rows, numbers of insight rows
// and their two-decimal text, and the fixed labels of Meta states.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace spendwatch {

// The same, with null standing for an absent member.
const nlohmann::json& member_or_null(const nlohmann::json& object, std::string_view key);
// The "data" list of an answer; an empty list when it is missing or no list.
const nlohmann::json& answer_rows(const nlohmann::json& answer);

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

}  // namespace spendwatch
