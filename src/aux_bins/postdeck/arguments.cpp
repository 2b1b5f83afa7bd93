/*
 * Reads string lists from tool arguments, keeping an absent or wrongly typed member apart from an
 * empty list: the first is an error in string_array(), the second a success without values.
 */
#include "arguments.h"

#include "base/json_read.h"
#include "base/utf8.h"
#include "mcp/arguments.h"

namespace postdeck {

std::string trimmed(const std::string& text) { return std::string(base::trim_unicode_white_space(text)); }

bool has_array(const nlohmann::json& arguments, const char* key) {
  const nlohmann::json* found = base::json_member(arguments, key);
  return found != nullptr && base::json_is_list(*found);
}

std::expected<std::vector<std::string>, std::string> string_array(const nlohmann::json& arguments, const char* key) {
  if (!has_array(arguments, key)) return std::unexpected(mcp::missing_parameter(key));
  std::vector<std::string> values;
  // For example ["a", "  ", 5, " b "] gives "a" and "b".
  for (const std::string& element : mcp::string_elements(arguments, key)) {
    std::string text = trimmed(element);
    if (!text.empty()) values.push_back(std::move(text));
  }
  return values;
}

}  // namespace postdeck
