/*
 * Checks, decodes, encodes, repairs and trims UTF-8 text, keeping no state between calls. One
 * helper judges the sequence at a given byte, and the validity check, the stepper, the lossy copy
 * and the trimmer all go by its answer, so they agree on where a sequence ends. Decoding does no
 * checks of its own and runs only on a sequence that helper has accepted.
 */
#include "base/utf8.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace base {
namespace {

// Length of the valid UTF-8 sequence starting at `i`, or 0 with `bad` set to
// the length of the maximal invalid prefix to replace.
std::size_t valid_sequence_length(std::string_view s, std::size_t i, std::size_t& bad) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  // Bounds for the second byte only; some lead bytes narrow them below, while later bytes may be
  // anything from 80 to BF.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // E0 followed by 80 to 9F would be an overlong form of a code point below U+0800.
    if (b0 == 0xE0) lo = 0xA0;
    // ED followed by A0 to BF would encode a surrogate, U+D800 to U+DFFF.
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    // F4 followed by 90 or more would go past U+10FFFF.
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      bad = k;
      return 0;
    }
    unsigned char b = byte(i + k);
    unsigned char min = k == 1 ? lo : 0x80;
    unsigned char max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) {
      // The failing byte is not counted, so the caller reads it again as a possible start: E2 82
      // 41 gives 2, and 41 is then read as "A".
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

// `len` must be the nonzero length valid_sequence_length gave for `i`. E2 82 AC gives 0x2000 |
// 0x80 | 0x2C = U+20AC.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t len) {
  auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
  switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Fast path for ASCII runs.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t bad = 0;
    std::size_t len = valid_sequence_length(bytes, i, bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

Utf8Step utf8_next(std::string_view bytes, std::size_t at) {
  assert(at < bytes.size());
  std::size_t bad = 0;
  std::size_t len = valid_sequence_length(bytes, at, bad);
  if (len == 0) return {U'\uFFFD', bad, false};
  return {decode_at(bytes, at, len), len, true};
}

void append_utf8(std::string& out, char32_t code_point) {
  assert(code_point <= 0x10FFFF && (code_point < 0xD800 || code_point > 0xDFFF));
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::string utf8_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);  // the common case: one scan, one copy
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    std::size_t len = valid_sequence_length(bytes, i, bad);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // `bad` is at least 1, so the loop moves on even over invalid bytes.
      i += bad;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

bool is_unicode_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  // Forward: drop leading white space.
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t bad = 0;
    std::size_t len = valid_sequence_length(text, begin, bad);
    if (len == 0 || !is_unicode_white_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  // Backward: find the start of each last character.
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t bad = 0;
    std::size_t len = valid_sequence_length(text, start, bad);
    // The sequence must end exactly at `end`. For 20 80 the walk back stops at 20, whose length 1
    // is not 2, so trimming stops and both bytes stay.
    if (len != end - start || !is_unicode_white_space(decode_at(text, start, len))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace base
