#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace lorekeep {

// The member `key` of the arguments when they are an object holding it.
inline const nlohmann::json* argument(const nlohmann::json& arguments, const char* key) {
  if (!arguments.is_object()) return nullptr;
  auto found = arguments.find(key);
  return found == arguments.end() ? nullptr : &*found;
}

inline const std::string* string_argument(const nlohmann::json& arguments, const char* key) {
  const auto* value = argument(arguments, key);
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

}  // namespace lorekeep
