/*
 * Reads JSON objects into variables through a table of member readers and reports the first
 * problem as text. The readers built here keep a reference to their destination, so that variable
 * must outlive them. Members read before an error keep their new values, and keys that are not in
 * the table are ignored.
 */
#include "record_reader.h"

#include <nlohmann/json.hpp>

#include "base/json_value_description.h"

namespace postdeck {

std::string invalid_type(const nlohmann::json& value, const std::string& expected) {
  return "invalid type: " + base::describe_json_value(value) + ", expected " + expected;
}

ReadError read_record(const nlohmann::json& value, const char* record_name, const std::vector<MemberSpec>& members) {
  if (!value.is_object()) return invalid_type(value, std::string("struct ") + record_name);
  std::vector<bool> seen(members.size(), false);
  for (const auto& [key, member] : value.items()) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (key != members[i].name) continue;
      // A null optional member counts as absent and leaves its destination alone. A null required
      // one counts as seen and goes to its reader, so text_into reports a type error instead of a
      // missing field.
      seen[i] = !member.is_null() || members[i].required;
      if (member.is_null() && !members[i].required) break;
      if (auto error = members[i].read(member)) return error;
      break;
    }
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].required && !seen[i]) return std::string("missing field `") + members[i].name + "`";
  }
  return std::nullopt;
}

MemberReader text_into(std::string& out) {
  return [&out](const nlohmann::json& value) -> ReadError {
    if (!value.is_string()) return invalid_type(value, "a string");
    out = value.get<std::string>();
    return std::nullopt;
  };
}

MemberReader optional_text_into(std::optional<std::string>& out) {
  return [&out](const nlohmann::json& value) -> ReadError {
    if (!value.is_string()) return invalid_type(value, "a string");
    out = value.get<std::string>();
    return std::nullopt;
  };
}

}  // namespace postdeck
