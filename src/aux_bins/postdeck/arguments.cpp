#include "arguments.h"

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "base/utf8.h"
#include "mcp/arguments.h"

namespace postdeck {

std::string missing_parameter(const char* key) { return std::string("falta el parámetro requerido: ") + key; }

std::string trimmed(const std::string& text) { return std::string(base::trim_unicode_white_space(text)); }

const nlohmann::json* array_member(const nlohmann::json& arguments, const char* key) {
  const nlohmann::json* found = base::json_member(arguments, key);
  return found != nullptr && found->is_array() ? found : nullptr;
}

std::expected<std::string, std::string> required_str(const nlohmann::json& arguments, const char* key) {
  const std::string* value = mcp::string_argument(arguments, key);
  if (value == nullptr) return std::unexpected(missing_parameter(key));
  std::string text = trimmed(*value);
  if (text.empty()) return std::unexpected(missing_parameter(key));
  return text;
}

std::expected<std::vector<std::string>, std::string> string_array(const nlohmann::json& arguments, const char* key) {
  const nlohmann::json* array = array_member(arguments, key);
  if (array == nullptr) return std::unexpected(missing_parameter(key));
  std::vector<std::string> values;
  for (const auto& element : *array) {
    if (!element.is_string()) continue;
    std::string text = trimmed(element.get<std::string>());
    if (!text.empty()) values.push_back(std::move(text));
  }
  return values;
}

}  // namespace postdeck
