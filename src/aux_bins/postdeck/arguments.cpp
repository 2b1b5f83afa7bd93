#include "arguments.h"

#include "base/json_read.h"
#include "base/text_or.h"
#include "base/utf8.h"
#include "mcp/arguments.h"

namespace postdeck {

std::string missing_parameter(const char* key) { return std::string("falta el parámetro requerido: ") + key; }

std::string trimmed(const std::string& text) { return std::string(base::trim_unicode_white_space(text)); }

bool has_array(const nlohmann::json& arguments, const char* key) {
  const nlohmann::json* found = base::json_member(arguments, key);
  return found != nullptr && base::json_is_list(*found);
}

bool is_true(const nlohmann::json& arguments, const char* key) {
  const nlohmann::json* found = base::json_member(arguments, key);
  return found != nullptr && base::json_is_true(*found);
}

base::TextOr required_str(const nlohmann::json& arguments, const char* key) {
  const std::string* value = mcp::string_argument(arguments, key);
  if (value == nullptr) return std::unexpected(missing_parameter(key));
  std::string text = trimmed(*value);
  if (text.empty()) return std::unexpected(missing_parameter(key));
  return text;
}

std::expected<std::vector<std::string>, std::string> string_array(const nlohmann::json& arguments, const char* key) {
  if (!has_array(arguments, key)) return std::unexpected(missing_parameter(key));
  std::vector<std::string> values;
  for (const std::string& element : mcp::string_elements(arguments, key)) {
    std::string text = trimmed(element);
    if (!text.empty()) values.push_back(std::move(text));
  }
  return values;
}

}  // namespace postdeck
