/*
 * Lower-cases UTF-8 text by way of ICU's UTF-16 string.
 */
#include "memory/unicode_lower.h"

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

namespace memory {

std::string unicode_lower(std::string_view text) {
  auto ustr = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  ustr.toLower(icu::Locale::getRoot());
  std::string lowered;
  ustr.toUTF8String(lowered);
  return lowered;
}

}  // namespace memory
