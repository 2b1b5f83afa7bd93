// Tag text and full-text query building: both work on Unicode code points.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "db/memory.h"

namespace db {
namespace {

// A code point, or -1 for bytes that are not UTF-8.
using CodePoint = std::int32_t;

// Calls `on_piece` for every maximal run of code points for which
// `separates` is false. A byte that is not UTF-8 reaches `separates` as -1.
template <typename Separates, typename OnPiece>
void for_each_piece(std::string_view text, Separates separates, OnPiece on_piece) {
  constexpr std::size_t kNoPiece = std::string_view::npos;
  std::size_t index = 0;
  std::size_t piece_start = kNoPiece;
  while (index < text.size()) {
    std::size_t start = index;
    const base::Utf8Step step = base::utf8_next(text, index);
    index += step.length;
    const CodePoint cp = step.valid ? static_cast<CodePoint>(step.code_point) : -1;
    bool is_separator = separates(cp);
    if (is_separator && piece_start != kNoPiece) {
      on_piece(text.substr(piece_start, start - piece_start));
      piece_start = kNoPiece;
    } else if (!is_separator && piece_start == kNoPiece) {
      piece_start = start;
    }
  }
  if (piece_start != kNoPiece) on_piece(text.substr(piece_start));
}

// Bytes that are not UTF-8 stay inside a tag.
bool is_white_space(CodePoint cp) { return cp >= 0 && base::is_unicode_white_space(static_cast<char32_t>(cp)); }

// Letters and digits of every script: the Alphabetic property plus the
// numeric categories (decimal digits, letter numbers, other numbers).
// Bytes that are not UTF-8 are neither.
bool is_alphanumeric(CodePoint cp) {
  if (cp < 0) return false;
  if (base::is_alphabetic(static_cast<char32_t>(cp))) return true;
  auto category = base::general_category(static_cast<char32_t>(cp));
  return category == base::GeneralCategory::DecimalNumber || category == base::GeneralCategory::LetterNumber ||
         category == base::GeneralCategory::OtherNumber;
}

// A search term is a run of letters and digits; everything else separates.
bool separates_terms(CodePoint cp) { return !is_alphanumeric(cp); }

// FTS5 gathers the operands of a chain of ORs into one node, and at every
// OR it copies the operands gathered so far: a flat chain of n terms costs
// about n * n / 2 copies (a query of 600 000 words took a minute). So a long
// query is written as a tree of parenthesised lists of at most kFanOut
// operands, balanced, which the parser merges with about
// kFanOut / 2 * n * log_kFanOut(n) copies. The parser still flattens the
// whole tree into the one OR node of the same terms in the same order, so
// what matches and how it ranks do not change; a query of up to kFanOut
// terms is the plain chain.
constexpr std::size_t kFanOut = 8;

void append_or_list(std::string& query, std::span<const std::string_view> terms) {
  if (terms.size() <= kFanOut) {
    for (std::size_t i = 0; i < terms.size(); ++i) {
      if (i > 0) query += " OR ";
      query += '"';
      query.append(terms[i]);
      query += "\"*";
    }
    return;
  }
  // kFanOut parts of nearly equal size, each one operand of this list.
  const std::size_t part = (terms.size() + kFanOut - 1) / kFanOut;
  for (std::size_t start = 0; start < terms.size(); start += part) {
    if (start > 0) query += " OR ";
    const auto slice = terms.subspan(start, std::min(part, terms.size() - start));
    if (slice.size() > 1) query += '(';
    append_or_list(query, slice);
    if (slice.size() > 1) query += ')';
  }
}

}  // namespace

std::string join_tags(const std::vector<std::string>& tags) {
  std::string joined;
  for (const auto& tag : tags) {
    for_each_piece(tag, is_white_space, [&](std::string_view piece) {
      if (!joined.empty()) joined.push_back(' ');
      joined.append(piece);
    });
  }
  return joined;
}

std::vector<std::string> split_tags(std::string_view text) {
  std::vector<std::string> tags;
  for_each_piece(text, is_white_space, [&](std::string_view piece) { tags.emplace_back(piece); });
  return tags;
}

std::optional<std::string> build_fts_query(std::string_view text) {
  // Each piece holds letters and digits only, so the quotes around it can
  // never be unbalanced and no FTS5 operator can slip in.
  std::vector<std::string_view> terms;
  std::size_t length = 0;
  for_each_piece(text, separates_terms, [&](std::string_view piece) {
    terms.push_back(piece);
    length += piece.size() + 7;  // quotes, asterisk and " OR "
  });
  if (terms.empty()) return std::nullopt;
  std::string query;
  query.reserve(length + terms.size() / 2);
  append_or_list(query, terms);
  return query;
}

void for_each_fts_term(std::string_view text, const std::function<void(std::string_view)>& on_term) {
  for_each_piece(text, separates_terms, on_term);
}

}  // namespace db
