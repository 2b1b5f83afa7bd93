// Tag text and full-text query building: both work on Unicode code points.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "db/memory.h"

namespace db {
namespace {

// Calls `on_piece` for every maximal run of code points for which
// `separates` is false. A byte that is not UTF-8 reaches `separates` as -1.
template <typename Separates, typename OnPiece>
void for_each_piece(std::string_view text, Separates separates, OnPiece on_piece) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t index = 0;
  std::int32_t piece_start = -1;
  while (index < length) {
    std::int32_t start = index;
    UChar32 cp = 0;
    U8_NEXT(bytes, index, length, cp);
    bool is_separator = separates(cp);
    if (is_separator && piece_start >= 0) {
      on_piece(text.substr(static_cast<std::size_t>(piece_start), static_cast<std::size_t>(start - piece_start)));
      piece_start = -1;
    } else if (!is_separator && piece_start < 0) {
      piece_start = start;
    }
  }
  if (piece_start >= 0) on_piece(text.substr(static_cast<std::size_t>(piece_start)));
}

// Bytes that are not UTF-8 stay inside a tag.
bool is_white_space(UChar32 cp) { return cp >= 0 && u_isUWhiteSpace(cp) != 0; }

// Letters and digits of every script: the Alphabetic property plus the
// numeric categories (decimal digits, letter numbers, other numbers).
// Bytes that are not UTF-8 are neither.
bool is_alphanumeric(UChar32 cp) {
  if (cp < 0) return false;
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  auto category = u_charType(cp);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

// A search term is a run of letters and digits; everything else separates.
bool separates_terms(UChar32 cp) { return !is_alphanumeric(cp); }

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
