/*
 * Decides which bytes of an id may stand in a URL path unchanged and escapes the rest, so "a/b"
 * becomes "a%2Fb" and "%" itself becomes "%25".
 */
#include "platform/path_segment.h"

#include "base/ascii.h"

namespace platform {

bool is_identifier_char(char c) { return base::is_ascii_alnum(c) || c == '-' || c == '.' || c == '_' || c == ':'; }

bool is_identifier(std::string_view text) {
  if (text.empty() || is_dot_segment(text)) return false;
  for (char c : text) {
    if (!is_identifier_char(c)) return false;
  }
  return true;
}

// An empty id is encoded as an empty segment, although is_identifier refuses it.
std::optional<PathSegment> PathSegment::encode(std::string_view id) {
  if (is_dot_segment(id)) return std::nullopt;
  std::string segment;
  segment.reserve(id.size());
  for (char c : id) {
    if (is_identifier_char(c)) {
      segment += c;
    } else {
      base::append_percent_encoded(segment, static_cast<unsigned char>(c));
    }
  }
  return PathSegment(std::move(segment));
}

}  // namespace platform
