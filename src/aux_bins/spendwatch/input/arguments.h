#pragma once
// Readers of tool arguments. Each gives a clean value or a one-line Spanish
// error text naming the argument. An arguments value that is not an object
// behaves as an object without members; a member holding null is present.
// A tool reads its arguments in a fixed order and the first error decides the
// message (InOrder), so that order is part of each tool's behaviour.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/text_or.h"
#include "mcp/arguments.h"

namespace spendwatch {

using OptionalTextResult = std::expected<std::optional<std::string>, std::string>;
using TextListResult = std::expected<std::vector<std::string>, std::string>;
// "Error or nothing", spelled one way throughout: nothing on success, else the error text.
using Check = std::expected<void, std::string>;

// True when the member is present (null included).
bool has_argument(const nlohmann::json& arguments, std::string_view key);
// The member when it is a JSON object, else nullptr.
const nlohmann::json* object_argument(const nlohmann::json& arguments, std::string_view key);
// The member's value when it is a JSON number.
std::optional<double> number_argument(const nlohmann::json& arguments, std::string_view key);
// The member when it is a JSON integer within signed 64 bits.
std::optional<std::int64_t> integer_argument(const nlohmann::json& arguments, std::string_view key);

// A string member that is not blank, trimmed; else nothing (absent, null, other types, blank).
std::optional<std::string> non_blank_text(const nlohmann::json& arguments, std::string_view key);

// required_str, and every character an identifier character, else
// "{key} contiene caracteres no permitidos".
base::TextOr required_identifier(const nlohmann::json& arguments, std::string_view key);
// "account_id" by required_identifier, in "act_" form.
base::TextOr validated_account_id(const nlohmann::json& arguments);
// "campaign_name" by required_str, at most 200 characters.
base::TextOr required_campaign_name(const nlohmann::json& arguments);

// Absent: nothing. Present: a non-blank string, at most `max` characters
// (Unicode scalar values) after trimming, without control characters.
OptionalTextResult limited_text(const nlohmann::json& arguments, std::string_view key, std::size_t max);
// As limited_text, but an absent key is mcp::missing_parameter(key).
base::TextOr required_limited_text(const nlohmann::json& arguments, std::string_view key, std::size_t max);
// limited_text with max 200; the default when absent.
base::TextOr named_structure_field(const nlohmann::json& arguments, std::string_view key,
                                   const std::string& default_value);

// Country codes: an array of at least one two-letter code, upper-cased,
// repeats dropped (first occurrence kept, order kept).
TextListResult string_array(const nlohmann::json& arguments, std::string_view key);
// "special_ad_categories": absent gives the empty list; EMPLOYMENT, HOUSING
// or CREDIT in any case, upper-cased, repeats dropped.
TextListResult special_ad_categories(const nlohmann::json& arguments);

// required_str then parse_budget; every parse_budget error becomes
// "{key} debe ser un entero positivo entre 1 y 10000000000".
base::TextOr budget_argument(const nlohmann::json& arguments, std::string_view key);
// "daily_budget_minor_units" when a non-blank string, by parse_budget (its
// errors unchanged); any other value means no budget.
OptionalTextResult optional_budget(const nlohmann::json& arguments);

// A JSON integer member clamped to [min, max]; anything else (absent,
// fractions such as 7.0, text, null, beyond signed 64 bits) is the default.
std::int64_t clamped_integer(const nlohmann::json& arguments, std::string_view key, std::int64_t min, std::int64_t max,
                             std::int64_t default_value);
// "days" clamped to 1..90, else the tool's default (7 for pacing, 30 elsewhere).
std::int64_t clamp_days(const nlohmann::json& arguments, std::int64_t default_value);
inline constexpr std::int64_t kDefaultDays = 30;
inline constexpr std::int64_t kDefaultPacingDays = 7;

// "anomaly_threshold_percent": any JSON number, else 50; finite and within
// 10..1000, else "anomaly_threshold_percent debe estar entre 10 y 1000".
std::expected<double, std::string> anomaly_threshold(const nlohmann::json& arguments);

// "objective" of a simple draft: default OUTCOME_TRAFFIC, any of kDraftObjectives.
base::TextOr draft_objective(const nlohmann::json& arguments);
// "objective" of a structure draft: one of kStructureObjectives, default OUTCOME_TRAFFIC.
base::TextOr structure_objective(const nlohmann::json& arguments);
// The goal fixed by a structure objective (LINK_CLICKS, POST_ENGAGEMENT, LEAD_GENERATION).
std::string optimization_goal_for(const std::string& objective);
// "optimization_goal": absent or blank gives the objective's goal; it may only repeat it.
base::TextOr structure_optimization_goal(const nlohmann::json& arguments, const std::string& objective);
// "call_to_action": absent or blank gives none; else one of kCallsToAction.
OptionalTextResult structure_call_to_action(const nlohmann::json& arguments);

// InOrder (fills a tool's inputs step by step, first error wins) and
// required_str are the core's readers, shared with postdeck.
using mcp::InOrder;
using mcp::required_str;

}  // namespace spendwatch
