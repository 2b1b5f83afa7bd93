/*
 * Turns the JSON arguments of a tool call into checked, normalised values. The lenient readers
 * return nothing for an absent or ill-typed value and leave the choice to the caller, often a
 * default; the strict ones return the value or the text of the first rule broken. The specific
 * readers are built on the general ones, so a change in non_blank_text or limited_text reaches
 * several tool fields. No state is kept, and results are copies that do not depend on the JSON
 * afterwards, except the pointer from object_argument.
 */
#include "aux_bins/spendwatch/input/arguments.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/graph_values.h"
#include "aux_bins/spendwatch/identifiers.h"
#include "aux_bins/spendwatch/input/choices.h"
#include "aux_bins/spendwatch/input/money.h"
#include "aux_bins/spendwatch/input/text_checks.h"
#include "base/ascii.h"
#include "base/json_read.h"
#include "base/text_or.h"
#include "base/utf8.h"

namespace spendwatch {
namespace {

// Keeps the first occurrence and the order of arrival. Callers normalise the value first, so "ar"
// and "AR" end up as one entry.
void append_once(std::vector<std::string>& list, std::string value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(std::move(value));
}

}  // namespace

// Tests presence only, so a key holding null counts as given. This lets callers reject a bad value
// instead of treating it as absent.
bool has_argument(const nlohmann::json& arguments, std::string_view key) {
  return base::json_member(arguments, key) != nullptr;
}

// The pointer refers into `arguments` and is valid only as long as that JSON lives unchanged.
const nlohmann::json* object_argument(const nlohmann::json& arguments, std::string_view key) {
  const nlohmann::json* value = base::json_member(arguments, key);
  return value != nullptr && value->is_object() ? value : nullptr;
}

std::optional<double> number_argument(const nlohmann::json& arguments, std::string_view key) {
  const nlohmann::json* value = base::json_member(arguments, key);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// Takes JSON integers only: 5 is read, while 5.0 is a floating-point number and gives nothing.
std::optional<std::int64_t> integer_argument(const nlohmann::json& arguments, std::string_view key) {
  const nlohmann::json* value = base::json_member(arguments, key);
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  // nlohmann::json stores large positive integers as unsigned. Without this test
  // 9223372036854775808 would be converted to a negative number.
  if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return std::nullopt;  // beyond the signed 64-bit range
  }
  return value->get<std::int64_t>();
}

// Absent, non-text and blank values all give nothing, so a caller cannot tell them apart; use
// limited_text where a bad value must be reported.
std::optional<std::string> non_blank_text(const nlohmann::json& arguments, std::string_view key) {
  const nlohmann::json* value = base::json_member(arguments, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  std::string_view trimmed = base::trim_unicode_white_space(value->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

base::TextOr required_identifier(const nlohmann::json& arguments, std::string_view key) {
  auto text = required_str(arguments, key);
  if (!text) return text;
  if (!is_identifier(*text)) return std::unexpected(std::string(key) + " contiene caracteres no permitidos");
  return text;
}

// The characters are checked before the prefix is added, so an error concerns what the caller
// sent: "123" passes and becomes "act_123".
base::TextOr validated_account_id(const nlohmann::json& arguments) {
  auto id = required_identifier(arguments, "account_id");
  if (!id) return id;
  return normalize_ad_account_id(*id);
}

base::TextOr required_campaign_name(const nlohmann::json& arguments) {
  auto name = required_str(arguments, "campaign_name");
  if (!name) return name;
  // Exactly 200 is still accepted.
  if (scalar_count(*name) > 200) return std::unexpected("campaign_name no puede superar 200 caracteres");
  return name;
}

// Has three outcomes: an absent key gives an empty optional, valid text is returned trimmed, and
// any other present value, null and blank text included, is an error.
OptionalTextResult limited_text(const nlohmann::json& arguments, std::string_view key, std::size_t max) {
  const nlohmann::json* value = base::json_member(arguments, key);
  if (value == nullptr) return std::optional<std::string>();
  const std::string name(key);
  if (!value->is_string()) return std::unexpected(name + " debe ser texto no vacío");
  std::string_view trimmed = base::trim_unicode_white_space(value->get_ref<const std::string&>());
  if (trimmed.empty()) return std::unexpected(name + " debe ser texto no vacío");
  // Measured after trimming, so surrounding white space does not count towards the limit.
  if (scalar_count(trimmed) > max) {
    return std::unexpected(name + " no puede superar " + std::to_string(max) + " caracteres");
  }
  // A line break at either end went with the trim; one inside the text is refused.
  if (has_control_character(trimmed)) return std::unexpected(name + " no puede contener caracteres de control");
  return std::optional<std::string>(std::string(trimmed));
}

base::TextOr required_limited_text(const nlohmann::json& arguments, std::string_view key, std::size_t max) {
  if (!has_argument(arguments, key)) return std::unexpected(mcp::missing_parameter(key));
  auto text = limited_text(arguments, key, max);
  if (!text) return std::unexpected(text.error());
  // The outer dereference opens the expected, the inner one the optional. The optional is filled,
  // because limited_text leaves it empty only for an absent key, which was ruled out above.
  return **text;
}

// The default applies only when the key is absent; a present but blank name is an error. The
// default itself is not checked against the limit.
base::TextOr named_structure_field(const nlohmann::json& arguments, std::string_view key,
                                   const std::string& default_value) {
  auto text = limited_text(arguments, key, 200);
  if (!text) return std::unexpected(text.error());
  return text->value_or(default_value);
}

// Reads a list of country codes, as its messages show. One bad element fails the whole list, and
// duplicates are dropped after normalising: [" ar", "AR", "br"] gives AR, BR.
TextListResult string_array(const nlohmann::json& arguments, std::string_view key) {
  const nlohmann::json* value = base::json_member(arguments, key);
  if (value == nullptr || !value->is_array()) return std::unexpected(mcp::missing_parameter(key));
  const std::string name(key);
  if (value->empty()) return std::unexpected(name + " debe tener al menos un país");
  std::vector<std::string> codes;
  for (const auto& element : *value) {
    if (!element.is_string()) return std::unexpected("cada elemento de " + name + " debe ser texto");
    std::string code = base::ascii_uppercase(base::trim_unicode_white_space(element.get_ref<const std::string&>()));
    // The size is tested first, so both letters are known to exist when they are indexed.
    if (code.size() != 2 || !base::is_ascii_alpha(code[0]) || !base::is_ascii_alpha(code[1])) {
      return std::unexpected("cada país de " + name + " debe ser un código ISO de dos letras");
    }
    append_once(codes, std::move(code));
  }
  return codes;
}

// An absent key and an empty array both give an empty list, unlike string_array, where either is
// an error.
TextListResult special_ad_categories(const nlohmann::json& arguments) {
  const nlohmann::json* value = base::json_member(arguments, "special_ad_categories");
  if (value == nullptr) return std::vector<std::string>();
  if (!value->is_array()) return std::unexpected("special_ad_categories debe ser un arreglo");
  std::vector<std::string> categories;
  for (const auto& element : *value) {
    if (!element.is_string()) return std::unexpected("cada special_ad_categories debe ser texto");
    std::string category = base::ascii_uppercase(base::trim_unicode_white_space(element.get_ref<const std::string&>()));
    if (!is_one_of(category, kSpecialAdCategories)) {
      return std::unexpected("special_ad_categories solo acepta EMPLOYMENT, HOUSING o CREDIT");
    }
    append_once(categories, std::move(category));
  }
  return categories;
}

// Replaces parse_budget's own error with one that names the key, since several budget keys are
// read through here. The value returned is what parse_budget makes of the text, not the text as
// sent.
base::TextOr budget_argument(const nlohmann::json& arguments, std::string_view key) {
  auto text = required_str(arguments, key);
  if (!text) return text;
  auto budget = parse_budget(*text);
  if (!budget) return std::unexpected(std::string(key) + " debe ser un entero positivo entre 1 y 10000000000");
  return budget;
}

// An absent, blank or non-text value means that no budget was given; only text that parse_budget
// refuses is an error.
OptionalTextResult optional_budget(const nlohmann::json& arguments) {
  auto text = non_blank_text(arguments, "daily_budget_minor_units");
  if (!text) return std::optional<std::string>();
  auto budget = parse_budget(*text);
  if (!budget) return std::unexpected(budget.error());
  return std::optional<std::string>(*budget);
}

// Values outside the range are moved to the nearest bound rather than refused. `min` must not
// exceed `max`, as std::clamp requires, and the default is returned without clamping.
std::int64_t clamped_integer(const nlohmann::json& arguments, std::string_view key, std::int64_t min, std::int64_t max,
                             std::int64_t default_value) {
  auto value = integer_argument(arguments, key);
  return value ? std::clamp(*value, min, max) : default_value;
}

// For example, 0 becomes 1 and 365 becomes 90, while the text "30" is no integer and gives the
// default.
std::int64_t clamp_days(const nlohmann::json& arguments, std::int64_t default_value) {
  return clamped_integer(arguments, "days", 1, 90, default_value);
}

std::expected<double, std::string> anomaly_threshold(const nlohmann::json& arguments) {
  const double threshold = number_argument(arguments, "anomaly_threshold_percent").value_or(50.0);
  // Out-of-range values are refused, not clamped: 10 and 1000 pass, 5 fails. NaN makes both
  // comparisons false, so only the isfinite test stops it.
  if (!std::isfinite(threshold) || threshold < 10.0 || threshold > 1000.0) {
    return std::unexpected("anomaly_threshold_percent debe estar entre 10 y 1000");
  }
  return threshold;
}

// A missing, blank or non-text objective falls back to OUTCOME_TRAFFIC. Given text is trimmed but
// not uppercased, unlike the special ad categories.
base::TextOr draft_objective(const nlohmann::json& arguments) {
  auto objective = non_blank_text(arguments, "objective").value_or("OUTCOME_TRAFFIC");
  if (!is_one_of(objective, kDraftObjectives)) {
    return std::unexpected("objective no soportado: " + objective + "; usá un objetivo OUTCOME_* conocido");
  }
  return objective;
}

base::TextOr structure_objective(const nlohmann::json& arguments) {
  auto objective = non_blank_text(arguments, "objective").value_or("OUTCOME_TRAFFIC");
  if (!is_one_of(objective, kStructureObjectives)) {
    return std::unexpected("objective debe ser OUTCOME_TRAFFIC, OUTCOME_ENGAGEMENT u OUTCOME_LEADS");
  }
  return objective;
}

std::string optimization_goal_for(const std::string& objective) {
  // Goals stand at the position of their objective; anything else links clicks.
  auto found = std::find(kStructureObjectives.begin(), kStructureObjectives.end(), objective);
  // The position found in one table indexes the other, so kOptimizationGoals needs an entry for
  // each objective, in the same order. An objective at position 2 takes goal 2; an unknown one
  // takes goal 0.
  const std::size_t index =
      found == kStructureObjectives.end() ? 0 : static_cast<std::size_t>(found - kStructureObjectives.begin());
  return std::string(kOptimizationGoals[index]);
}

// The objective alone decides the goal; the argument can only confirm it. A differing goal is an
// error that names the right one, so the caller's choice is not silently replaced.
base::TextOr structure_optimization_goal(const nlohmann::json& arguments, const std::string& objective) {
  std::string expected = optimization_goal_for(objective);
  auto given = non_blank_text(arguments, "optimization_goal");
  if (!given || *given == expected) return expected;
  return std::unexpected("optimization_goal " + *given + " no coincide con objective " + objective + "; usá " +
                         expected);
}

// An empty optional means that the caller gave no usable text; no default button is chosen here.
OptionalTextResult structure_call_to_action(const nlohmann::json& arguments) {
  auto given = non_blank_text(arguments, "call_to_action");
  if (!given) return std::optional<std::string>();
  if (!is_one_of(*given, kCallsToAction)) return std::unexpected("call_to_action no está soportado para este borrador");
  return given;
}

}  // namespace spendwatch
