#pragma once
#include <string>
#include <string_view>

namespace base {

bool is_valid_utf8(std::string_view bytes);

// Valid UTF-8 unchanged; each maximal invalid sequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Unicode White_Space property (the same set on every platform).
bool is_unicode_white_space(char32_t cp);

// Removes Unicode white space at both ends of valid UTF-8 text.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace base
