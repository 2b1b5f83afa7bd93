#include "platform/path_segment.h"

namespace platform {

bool is_identifier_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == ':';
}

bool is_identifier(std::string_view text) {
  if (text.empty() || is_dot_segment(text)) return false;
  for (char c : text) {
    if (!is_identifier_char(c)) return false;
  }
  return true;
}

std::optional<PathSegment> PathSegment::encode(std::string_view id) {
  if (is_dot_segment(id)) return std::nullopt;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string segment;
  segment.reserve(id.size());
  for (char c : id) {
    if (is_identifier_char(c)) {
      segment += c;
    } else {
      auto byte = static_cast<unsigned char>(c);
      segment += '%';
      segment += kHex[byte >> 4];
      segment += kHex[byte & 0x0F];
    }
  }
  return PathSegment(std::move(segment));
}

}  // namespace platform
