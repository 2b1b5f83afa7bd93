/*
 * Turns a project key into a single directory name and places it under the wiki root, deciding
 * byte by byte what to keep, replace or skip.
 */
#include "memory/project_slug.h"

namespace memory {
namespace {

bool is_slug_byte(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '-' ||
         byte == '_';
}

// UTF-8 continuation bytes belong to the character before them.
bool is_continuation_byte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string project_slug(std::string_view project_key) {
  std::string replaced;
  replaced.reserve(project_key.size());
  for (char c : project_key) {
    auto byte = static_cast<unsigned char>(c);
    if (is_slug_byte(byte)) {
      replaced += c;
    } else if (!is_continuation_byte(byte)) {
      // A multi-byte character gets its one dash here, from its lead byte.
      replaced += '-';
    }
  }
  auto first = replaced.find_first_not_of('-');
  // Covers an empty key and one made only of replaced characters or dashes.
  if (first == std::string::npos) return "default";
  auto last = replaced.find_last_not_of('-');
  // "/srv/app/" becomes "-srv-app-", so first is 1, last is 7 and the result is "srv-app".
  return replaced.substr(first, last - first + 1);
}

std::filesystem::path wiki_dir_for(const std::filesystem::path& app_data_dir, std::string_view project_key) {
  return app_data_dir / "memory" / "wiki" / project_slug(project_key);
}

}  // namespace memory
