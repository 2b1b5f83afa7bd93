#pragma once
// Checks on caller texts: lengths in Unicode scalar values, control
// characters, URLs and dates.
#include <cstddef>
#include <string_view>

namespace spendwatch {

// Number of Unicode scalar values of valid UTF-8 text.
std::size_t scalar_count(std::string_view text);
// U+0000..U+001F and U+007F..U+009F.
bool is_control_character(char32_t cp);
bool has_control_character(std::string_view text);

// "https://" or "http://" (exact case) at the start, at most 2000 bytes, no
// white space and no control character anywhere.
bool valid_http_url(std::string_view text);

// Exactly "DDDD-DD-DD" in ASCII digits; month and day ranges are not checked.
bool valid_iso_date(std::string_view text);

}  // namespace spendwatch
