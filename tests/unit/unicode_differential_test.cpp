// The generated Unicode tables and the lookups over them against ICU, which
// they are generated from: every code point, every short byte sequence, and
// capital sigmas in every small context.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/unicode.h"
#include "base/utf8.h"

namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

bool is_surrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// ICU's lower-casing of UTF-8 under the root locale, each maximal invalid
// sequence read as U+FFFD.
std::string icu_lower(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::vector<UChar> utf16(text.size() + 1);
  int32_t utf16_length = 0;
  u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  std::vector<UChar> lowered(static_cast<std::size_t>(utf16_length) * 3 + 1);
  int32_t lowered_length =
      u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), utf16.data(), utf16_length, "", &status);
  std::string out(static_cast<std::size_t>(lowered_length) * 3 + 1, '\0');
  int32_t out_length = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, lowered.data(), lowered_length, &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(static_cast<std::size_t>(out_length));
  return out;
}

std::string utf8_of(char32_t cp) {
  std::string out;
  base::append_utf8(out, cp);
  return out;
}

TEST(Unicode, EveryCodePointHasIcusPropertiesAndLowerCase) {
  int mismatches = 0;
  for (char32_t cp = 0; cp <= kLastCodePoint && mismatches < 20; ++cp) {
    const auto c = static_cast<UChar32>(cp);
    bool same = static_cast<int>(base::general_category(cp)) == u_charType(c) &&
                base::is_alphabetic(cp) == (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0) &&
                base::is_cased(cp) == (u_hasBinaryProperty(c, UCHAR_CASED) != 0) &&
                base::is_case_ignorable(cp) == (u_hasBinaryProperty(c, UCHAR_CASE_IGNORABLE) != 0) &&
                base::is_unicode_white_space(cp) == (u_isUWhiteSpace(c) != 0);
    if (same && !is_surrogate(cp)) same = base::unicode_lower(utf8_of(cp)) == icu_lower(utf8_of(cp));
    if (!same) {
      ++mismatches;
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(cp);
    }
  }
  EXPECT_EQ(base::general_category(kLastCodePoint + 1), base::GeneralCategory::Unassigned);
  char version[U_MAX_VERSION_STRING_LENGTH];
  UVersionInfo info;
  u_getUnicodeVersion(info);
  u_versionToString(info, version);
  EXPECT_EQ(base::unicode_version(), version);
}

// Every sequence of up to four pieces: capital sigmas between cased letters,
// case-ignorable marks (some of them cased too), uncased characters and bytes
// that are not UTF-8, at the start, in the middle and at the end.
TEST(Unicode, FinalSigmaInEveryContextOfFourPieces) {
  const std::array<std::string_view, 11> pieces{
      "\u03a3",            // capital sigma
      "A",      "\u00e9",  // cased letters
      "'",                 // case-ignorable
      "\u00ad",            // soft hyphen: case-ignorable format character
      "\u0345",            // combining iota: cased and case-ignorable
      "\u02b0",            // modifier letter: cased and case-ignorable
      " ",      "1",       // neither
      "\xff",              // not UTF-8
      "\u0130",            // one-to-many mapping
  };
  std::vector<std::string> texts{""};
  std::size_t level_start = 0;
  for (int length = 1; length <= 4; ++length) {
    const std::size_t level_end = texts.size();
    for (std::size_t i = level_start; i < level_end; ++i) {
      for (std::string_view piece : pieces) texts.push_back(texts[i] + std::string(piece));
    }
    level_start = level_end;
  }
  for (const std::string& text : texts) ASSERT_EQ(base::unicode_lower(text), icu_lower(text)) << text;
}

// Each short byte sequence is decoded step by step as ICU's U8_NEXT reads it
// (the code point, or the maximal invalid sequence) and lowered as ICU lowers
// it after reading it with U+FFFD for each invalid sequence.
TEST(Unicode, ShortByteSequencesDecodeAndLowerAsIcuDoes) {
  constexpr std::array<std::uint8_t, 16> kTails{0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                                0xBF, 0xC0, 0xC2, 0xE0, 0xED, 0xF0, 0xF4, 0xFF};
  int mismatches = 0;
  auto check = [&](const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const base::Utf8Step step = base::utf8_next(bytes, at);
      auto index = static_cast<int32_t>(at);
      UChar32 c = 0;
      U8_NEXT(reinterpret_cast<const std::uint8_t*>(bytes.data()), index, static_cast<int32_t>(bytes.size()), c);
      const bool same_step = static_cast<std::size_t>(index) == at + step.length && step.valid == (c >= 0) &&
                             (!step.valid || static_cast<UChar32>(step.code_point) == c);
      if (!same_step && ++mismatches < 20) ADD_FAILURE() << "step at " << at << " of " << testing::PrintToString(bytes);
      at += step.length;
    }
    if (base::unicode_lower(bytes) != icu_lower(bytes) && ++mismatches < 20) {
      ADD_FAILURE() << "lower-case of " << testing::PrintToString(bytes);
    }
  };
  for (unsigned first = 0; first < 0x100; ++first) {
    check(std::string(1, static_cast<char>(first)));
    for (unsigned second = 0; second < 0x100; ++second) {
      const std::string two{static_cast<char>(first), static_cast<char>(second)};
      check(two);
      if (first < 0xC0) continue;
      for (std::uint8_t third : kTails) {
        check(two + static_cast<char>(third));
        if (first < 0xF0) continue;
        for (std::uint8_t fourth : kTails) check(two + static_cast<char>(third) + static_cast<char>(fourth));
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
