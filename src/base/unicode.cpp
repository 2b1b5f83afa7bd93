// Lookups over the generated tables (unicode_tables.inc). Each table is sorted
// by code point: category runs by their first code point, property tables as
// the code points where membership switches (even positions switch it on),
// lower-case mappings by the code point they map.
#include "base/unicode.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <span>
#include <vector>

#include "base/utf8.h"

namespace base {
namespace {

struct SimpleLower {
  char32_t from;
  char32_t to;
};

struct FullLower {
  char32_t from;
  std::array<char32_t, 3> to;  // 0 after the last
};

#include "base/unicode_tables.inc"

static_assert((kCategoryRuns[0] >> 5) == 0, "the first run starts at U+0000");
static_assert(std::ranges::is_sorted(kCategoryRuns) && std::ranges::is_sorted(kAlphabeticBoundaries) &&
              std::ranges::is_sorted(kCasedBoundaries) && std::ranges::is_sorted(kCaseIgnorableBoundaries));
static_assert(std::ranges::is_sorted(kSimpleLower, {}, &SimpleLower::from));

constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kFinalSmallSigma = 0x3C2;

bool in_property(std::span<const char32_t> boundaries, char32_t cp) {
  auto after = std::upper_bound(boundaries.begin(), boundaries.end(), cp);
  return (after - boundaries.begin()) % 2 == 1;
}

// The final-sigma context, looked for from `from` in one direction:
// case-ignorable characters are skipped, and the first other character tells
// whether it is cased. A character both cased and case-ignorable is skipped.
// Each search stops at the next capital sigma (cased), so across a text the
// searches pass each character at most twice.
bool cased_letter_after(const std::vector<char32_t>& text, std::size_t from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (is_case_ignorable(text[at])) continue;
    return is_cased(text[at]);
  }
  return false;
}

bool cased_letter_before(const std::vector<char32_t>& text, std::size_t before) {
  for (std::size_t at = before; at > 0; --at) {
    if (is_case_ignorable(text[at - 1])) continue;
    return is_cased(text[at - 1]);
  }
  return false;
}

void append_lower(std::string& out, char32_t cp) {
  auto simple = std::lower_bound(std::begin(kSimpleLower), std::end(kSimpleLower), cp,
                                 [](const SimpleLower& entry, char32_t value) { return entry.from < value; });
  if (simple != std::end(kSimpleLower) && simple->from == cp) {
    append_utf8(out, simple->to);
    return;
  }
  for (const FullLower& entry : kFullLower) {
    if (entry.from != cp) continue;
    for (char32_t to : entry.to) {
      if (to != 0) append_utf8(out, to);
    }
    return;
  }
  append_utf8(out, cp);
}

}  // namespace

GeneralCategory general_category(char32_t cp) {
  if (cp > 0x10FFFF) return GeneralCategory::Unassigned;
  const std::uint32_t key = (static_cast<std::uint32_t>(cp) << 5) | 0x1F;
  auto run = std::upper_bound(std::begin(kCategoryRuns), std::end(kCategoryRuns), key);
  return static_cast<GeneralCategory>(*std::prev(run) & 0x1F);
}

bool is_alphabetic(char32_t cp) { return in_property(kAlphabeticBoundaries, cp); }
bool is_cased(char32_t cp) { return in_property(kCasedBoundaries, cp); }
bool is_case_ignorable(char32_t cp) { return in_property(kCaseIgnorableBoundaries, cp); }

std::string_view unicode_version() { return kUnicodeTablesVersion; }

std::string unicode_lower(std::string_view text) {
  std::string lowered;
  lowered.reserve(text.size());
  std::vector<char32_t> code_points;
  code_points.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    Utf8Step step = utf8_next(text, at);
    code_points.push_back(step.code_point);
    at += step.length;
  }
  for (std::size_t i = 0; i < code_points.size(); ++i) {
    char32_t cp = code_points[i];
    if (cp < 0x80) {
      lowered += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp);
    } else if (cp == kCapitalSigma && !cased_letter_after(code_points, i + 1) && cased_letter_before(code_points, i)) {
      append_utf8(lowered, kFinalSmallSigma);
    } else {
      append_lower(lowered, cp);
    }
  }
  return lowered;
}

}  // namespace base
