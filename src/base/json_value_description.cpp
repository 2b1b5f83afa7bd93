/*
 * Turns a JSON value into a short phrase for type-mismatch errors. A switch on the stored type
 * picks the wording: booleans and numbers carry their value in backquotes, strings go through an
 * escaper that adds its own double quotes, and floats through a formatter that keeps a decimal
 * point. Containers yield only their kind, so their contents stay out of the message.
 */
#include "base/json_value_description.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "base/ascii.h"

namespace base {
namespace {

// Text as a debugging view shows it: quotes, backslashes and control
// characters escaped, everything else as is.
std::string quoted(const std::string& text) {
  const char* kHex = base::kLowerHexDigits;
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the < 0x20 test
    // below.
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
          if (byte >= 0x10) out += kHex[byte >> 4];
          out += kHex[byte & 0xf];
          out += "}";
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Shortest text that reads back as the same number, never in exponent form,
// always with a decimal point ("1.0", "0.1", 1e20 as "100000000000000000000.0").
std::string float_text(double value) {
  if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "inf" : "-inf");
  // Fixed form is longest for tiny values: 1e-308 takes 310 characters.
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return "0.0";
  std::string text(buffer, end);
  // Whole numbers come out without a point, so 5.0 would otherwise read like the integer 5.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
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

}  // namespace base
