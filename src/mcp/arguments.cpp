#include "mcp/arguments.h"

#include <nlohmann/json.hpp>

#include "base/json_read.h"

namespace mcp {

const std::string* string_argument(const nlohmann::json& arguments, std::string_view key) {
  const nlohmann::json* value = base::json_member(arguments, key);
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::vector<std::string> string_elements(const nlohmann::json& arguments, std::string_view key) {
  std::vector<std::string> texts;
  const nlohmann::json* value = base::json_member(arguments, key);
  if (value == nullptr || !value->is_array()) return texts;
  for (const auto& element : *value) {
    if (element.is_string()) texts.push_back(element.get<std::string>());
  }
  return texts;
}

std::optional<std::uint64_t> unsigned_argument(const nlohmann::json& arguments, std::string_view key) {
  const nlohmann::json* value = base::json_member(arguments, key);
  if (value == nullptr || !value->is_number_unsigned()) return std::nullopt;
  return value->get<std::uint64_t>();
}

const nlohmann::json& object_arguments(const nlohmann::json& arguments) {
  static const nlohmann::json kNoMembers = nlohmann::json::object();
  return arguments.is_object() ? arguments : kNoMembers;
}

}  // namespace mcp
