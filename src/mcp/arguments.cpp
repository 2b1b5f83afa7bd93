/*
 * Reads typed values out of a tool call's arguments. Each reader looks its member up by key and
 * then asks for one JSON type, so a missing member and one of the wrong type give the caller the
 * same answer. required_str builds on string_argument and is the one reader here that turns
 * absence into an error text.
 */
#include "mcp/arguments.h"

#include "base/json_read.h"
#include "base/utf8.h"

namespace mcp {

const std::string* string_argument(const nlohmann::json& arguments, std::string_view key) {
  const nlohmann::json* value = base::json_member(arguments, key);
  return value != nullptr ? base::json_text(*value) : nullptr;
}

std::vector<std::string> string_elements(const nlohmann::json& arguments, std::string_view key) {
  std::vector<std::string> texts;
  const nlohmann::json* value = base::json_member(arguments, key);
  if (value == nullptr) return texts;
  // An array of "a", 1, "b" gives "a" and "b": a skipped element leaves no gap, so positions may
  // differ from the array's.
  for (const nlohmann::json* element : base::json_items(*value)) {
    if (const std::string* text = base::json_text(*element)) texts.push_back(*text);
  }
  return texts;
}

std::optional<std::uint64_t> unsigned_argument(const nlohmann::json& arguments, std::string_view key) {
  const nlohmann::json* value = base::json_member(arguments, key);
  if (value == nullptr) return std::nullopt;
  return base::json_unsigned(*value);
}

bool confirm_argument(const nlohmann::json& arguments) {
  const nlohmann::json* value = base::json_member(arguments, "confirm");
  return value != nullptr && base::json_is_true(*value);
}

std::string missing_parameter(std::string_view key) { return "falta el parámetro requerido: " + std::string(key); }

base::TextOr required_str(const nlohmann::json& arguments, std::string_view key) {
  const std::string* value = string_argument(arguments, key);
  // A null value becomes an empty view, so absent, non-string and blank arguments all meet the one
  // test below.
  std::string_view trimmed = value != nullptr ? base::trim_unicode_white_space(*value) : std::string_view();
  if (trimmed.empty()) return std::unexpected(missing_parameter(key));
  return std::string(trimmed);
}

}  // namespace mcp
