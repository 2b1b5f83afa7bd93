#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace base {

bool is_valid_utf8(std::string_view bytes);

// One step through UTF-8 text: the code point that starts at a byte, or, where
// the bytes there are not UTF-8, the maximal invalid sequence (the bytes that
// one U+FFFD stands for), never empty.
struct Utf8Step {
  char32_t code_point;  // U+FFFD where `valid` is false
  std::size_t length;   // bytes taken, at least 1
  bool valid;
};
// `at` must be less than `bytes.size()`.
Utf8Step utf8_next(std::string_view bytes, std::size_t at);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

// Valid UTF-8 unchanged; each maximal invalid sequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Unicode White_Space property (the same set on every platform).
bool is_unicode_white_space(char32_t cp);

// Removes Unicode white space at both ends of valid UTF-8 text.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace base
