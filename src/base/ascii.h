#pragma once
// ASCII classes, case, hexadecimal digits and the short backslash escapes:
// the same in every locale, and never applied to bytes beyond ASCII.
#include <string>
#include <string_view>

namespace base {

constexpr bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c); }

constexpr char to_ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char to_ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string ascii_uppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_ascii_upper(c);
  return out;
}

inline std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_ascii_lower(c);
  return out;
}

// Whether `text` starts with `lower_prefix` (given in lower case), ignoring
// the case of ASCII letters in `text`.
constexpr bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    if (to_ascii_lower(text[i]) != lower_prefix[i]) return false;
  }
  return true;
}

// The two-character backslash escape of a quote, a backslash, a line feed, a
// carriage return or a tab, as every quoted form written here spells them;
// nullptr for any other byte (each form escapes the rest its own way).
constexpr const char* short_escape(char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return nullptr;
  }
}

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

// "%XY" for one byte, upper-case hexadecimal digits.
inline void append_percent_encoded(std::string& out, unsigned char byte) {
  out.push_back('%');
  out.push_back(kUpperHexDigits[byte >> 4]);
  out.push_back(kUpperHexDigits[byte & 0x0F]);
}

}  // namespace base
