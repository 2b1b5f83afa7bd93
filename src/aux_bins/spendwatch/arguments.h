#pragma once
// Readers of tool arguments. Each gives a clean value or a one-line Spanish
// error text naming the argument. An arguments value that is not an object
// behaves as an object without members; a member holding null is present.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace spendwatch {

using TextResult = std::expected<std::string, std::string>;
using OptionalTextResult = std::expected<std::optional<std::string>, std::string>;
using TextListResult = std::expected<std::vector<std::string>, std::string>;

// The member `key` of `arguments`, or nullptr when absent (or not an object).
const nlohmann::json* argument(const nlohmann::json& arguments, std::string_view key);

// A string member that is not blank, trimmed; else nothing (absent, null, other types, blank).
std::optional<std::string> non_blank_text(const nlohmann::json& arguments, std::string_view key);

// "falta el parámetro requerido: {key}" unless a non-blank string; trimmed.
TextResult required_str(const nlohmann::json& arguments, std::string_view key);
// required_str, and every character an identifier character, else
// "{key} contiene caracteres no permitidos".
TextResult required_identifier(const nlohmann::json& arguments, std::string_view key);
// "account_id" by required_identifier, in "act_" form.
TextResult validated_account_id(const nlohmann::json& arguments);
// "campaign_name" by required_str, at most 200 characters.
TextResult required_campaign_name(const nlohmann::json& arguments);

// Absent: nothing. Present: a non-blank string, at most `max` characters
// (Unicode scalar values) after trimming, without control characters.
OptionalTextResult limited_text(const nlohmann::json& arguments, std::string_view key, std::size_t max);
// As limited_text, but an absent key is "falta el parámetro requerido: {key}".
TextResult required_limited_text(const nlohmann::json& arguments, std::string_view key, std::size_t max);
// limited_text with max 200; the default when absent.
TextResult named_structure_field(const nlohmann::json& arguments, std::string_view key,
                                 const std::string& default_value);

// Country codes: an array of at least one two-letter code, upper-cased,
// repeats dropped (first occurrence kept, order kept).
TextListResult string_array(const nlohmann::json& arguments, std::string_view key);
// "special_ad_categories": absent gives the empty list; EMPLOYMENT, HOUSING
// or CREDIT in any case, upper-cased, repeats dropped.
TextListResult special_ad_categories(const nlohmann::json& arguments);

// required_str then parse_budget; every parse_budget error becomes
// "{key} debe ser un entero positivo entre 1 y 10000000000".
TextResult budget_argument(const nlohmann::json& arguments, std::string_view key);
// "daily_budget_minor_units" when a non-blank string, by parse_budget (its
// errors unchanged); any other value means no budget.
OptionalTextResult optional_budget(const nlohmann::json& arguments);

// A JSON integer member clamped to [min, max]; anything else (absent,
// fractions such as 7.0, text, null, beyond signed 64 bits) is the default.
std::int64_t clamped_integer(const nlohmann::json& arguments, std::string_view key, std::int64_t min,
                             std::int64_t max, std::int64_t default_value);
// "days" clamped to 1..90, else the tool's default (7 for pacing, 30 elsewhere).
std::int64_t clamp_days(const nlohmann::json& arguments, std::int64_t default_value);
inline constexpr std::int64_t kDefaultDays = 30;
inline constexpr std::int64_t kDefaultPacingDays = 7;

// "anomaly_threshold_percent": any JSON number, else 50; finite and within
// 10..1000, else "anomaly_threshold_percent debe estar entre 10 y 1000".
std::expected<double, std::string> anomaly_threshold(const nlohmann::json& arguments);

// True only when "confirm" is the JSON value true.
bool confirmation_flag(const nlohmann::json& arguments);

}  // namespace spendwatch
