/*
 * Turns bytes and name/value pairs into form-encoded text; the pair version encodes both sides
 * with the byte version and adds the separators itself, unencoded.
 */
#include "platform/form_urlencoded.h"

#include "base/ascii.h"

namespace platform {

std::string form_urlencode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    bool keep = base::is_ascii_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_';
    if (keep) {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      base::append_percent_encoded(out, c);
    }
  }
  return out;
}

std::string form_urlencode_pairs(const QueryPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Empty only before the first pair, since even a pair of empty strings has added "=".
    if (!out.empty()) out.push_back('&');
    out += form_urlencode(name);
    out.push_back('=');
    out += form_urlencode(value);
  }
  return out;
}

}  // namespace platform
