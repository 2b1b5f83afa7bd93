/*
 * Checks caller text by walking its UTF-8 one scalar value at a time. Counting, the control
 * character test and the URL test share that walk and differ only in the visitor they pass; the
 * date test works on bytes. The text must already be valid UTF-8, because the walk does not verify
 * it.
 */
#include "aux_bins/spendwatch/input/text_checks.h"

#include "base/utf8.h"

namespace spendwatch {
namespace {

// Calls `visit` with each scalar value of valid UTF-8 text; stops early when it returns false.
template <typename Visit>
bool for_each_scalar(std::string_view text, Visit visit) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto b0 = static_cast<unsigned char>(text[i]);
    // The lead byte alone decides the length. For C3 A9 that is 2: C3 leaves 3, shifted to C0, and
    // A9 adds 29, giving U+00E9.
    std::size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    // A sequence cut off at the end is shortened, so the loop never reads past the text.
    if (i + len > text.size()) len = text.size() - i;
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (!visit(cp)) return false;
    i += len;
  }
  return true;
}

}  // namespace

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for_each_scalar(text, [&](char32_t) {
    ++count;
    return true;
  });
  return count;
}

bool is_control_character(char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); }

bool has_control_character(std::string_view text) {
  // The visitor stops at the first control character, making the walk return false, hence the
  // negation.
  return !for_each_scalar(text, [](char32_t cp) { return !is_control_character(cp); });
}

bool valid_http_url(std::string_view text) {
  if (!text.starts_with("https://") && !text.starts_with("http://")) return false;
  if (text.size() > 2000) return false;
  return for_each_scalar(text,
                         [](char32_t cp) { return !is_control_character(cp) && !base::is_unicode_white_space(cp); });
}

bool valid_iso_date(std::string_view text) {
  if (text.size() != 10) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) {
      if (text[i] != '-') return false;
    } else if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  return true;
}

}  // namespace spendwatch
