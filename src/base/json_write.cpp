#include "base/json_write.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/utf8.h"

namespace base {
namespace {

using nlohmann::json;

constexpr auto kReplaceInvalidUtf8 = json::error_handler_t::replace;

// Shortest digits that read back as the same double, laid out as our peers
// write them: plain decimals for exponents up to 16 digits ("100.0",
// "0.00001"), otherwise "1e16", "1.5e-7" (no "+", no zero padding).
void write_float(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (std::signbit(value)) out += '-';
  value = std::fabs(value);
  if (value == 0.0) {
    out += "0.0";
    return;
  }
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;  // 64 bytes always hold a double in scientific form
  std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
  std::size_t e = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  // value = digits × 10^k, with 10^(kk-1) <= value < 10^kk
  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;
  const int k = kk - length;
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out += '.';
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
}

// Strings are the bulk of every answer: copy runs that need no escape in
// one go. Text that is not valid UTF-8 (rare) goes through the library's
// writer, which puts U+FFFD in place of the bad bytes.
void write_string(std::string& out, const std::string& text) {
  if (!is_valid_utf8(text)) {
    out += json(text).dump(-1, ' ', false, kReplaceInvalidUtf8);
    return;
  }
  const char* kHex = base::kLowerHexDigits;
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run, i - run);
    run = i + 1;
    if (const char* escape = short_escape(text[i])) {
      out += escape;
    } else if (c == '\b') {
      out += "\\b";
    } else if (c == '\f') {
      out += "\\f";
    } else {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

template <typename Integer>
void write_integer(std::string& out, Integer value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;  // 24 bytes hold any 64-bit integer
  out.append(buffer, end);
}

void write_value(std::string& out, const json& value) {
  switch (value.type()) {
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto member = value.begin(); member != value.end(); ++member) {
        if (!first) out += ',';
        first = false;
        write_string(out, member.key());
        out += ':';
        write_value(out, member.value());
      }
      out += '}';
      return;
    }
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        write_value(out, element);
      }
      out += ']';
      return;
    }
    case json::value_t::number_float: write_float(out, value.get<double>()); return;
    case json::value_t::string: write_string(out, value.get_ref<const std::string&>()); return;
    case json::value_t::number_integer: write_integer(out, value.get<std::int64_t>()); return;
    case json::value_t::number_unsigned: write_integer(out, value.get<std::uint64_t>()); return;
    case json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    default:  // null, and the binary type we never build
      out += value.dump(-1, ' ', false, kReplaceInvalidUtf8);
      return;
  }
}

}  // namespace

std::string to_compact_json(const nlohmann::json& value) {
  std::string out;
  write_value(out, value);
  return out;
}

}  // namespace base
