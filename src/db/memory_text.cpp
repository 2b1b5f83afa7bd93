// Tag text and full-text query building: both work on Unicode code points.
#include <cstdint>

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
  std::string query;
  for_each_piece(text, [](UChar32 cp) { return !is_alphanumeric(cp); }, [&](std::string_view piece) {
    if (!query.empty()) query += " OR ";
    query += '"';
    query.append(piece);
    query += "\"*";
  });
  if (query.empty()) return std::nullopt;
  return query;
}

}  // namespace db
