#include "record_reader.h"

#include <charconv>
#include <cmath>

namespace postdeck {
namespace {

// Text as a debugging view shows it: quotes, backslashes and control
// characters escaped, everything else as is.
std::string quoted(const std::string& text) {
  static const char* const hex = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += "\\u{";
          if (byte >= 0x10) out += hex[byte >> 4];
          out += hex[byte & 0xf];
          out += "}";
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Shortest text that reads back as the same number, never in exponent form,
// always with a decimal point ("1.0", "0.1", "1e20" as "100000000000000000000.0").
std::string float_text(double value) {
  if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "inf" : "-inf");
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return "0.0";
  std::string text(buffer, end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_unexpected(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case nlohmann::json::value_t::string: return "string " + quoted(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: return "sequence";
    default: return "map";
  }
}

std::string invalid_type(const nlohmann::json& value, const std::string& expected) {
  return "invalid type: " + describe_unexpected(value) + ", expected " + expected;
}

ReadError read_record(const nlohmann::json& value, const char* record_name, const std::vector<MemberSpec>& members) {
  if (!value.is_object()) return invalid_type(value, std::string("struct ") + record_name);
  std::vector<bool> seen(members.size(), false);
  for (const auto& [key, member] : value.items()) {
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (key != members[i].name) continue;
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
