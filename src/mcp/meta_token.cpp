/*
 * Finds the Meta user token at start-up, in the environment or else in a file of the application
 * data directory. load_meta_user_token tries the two sources in that order, and an unusable
 * variable counts as absent, so the file still gets its turn. The log lines name the source, path
 * or reason, but not the token's text.
 */
#include "mcp/meta_token.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "base/diag_log.h"
#include "base/utf8.h"
#include "mcp/app_data_dir.h"
#include "platform/regular_file.h"

namespace mcp {
namespace {

std::optional<std::string> token_from_environment() {
  const char* value = std::getenv("META_USER_ACCESS_TOKEN");
  if (value == nullptr) return std::nullopt;
  std::string token(value);
  // trim_unicode_white_space serves only as the blank test here: the token is returned untrimmed,
  // unlike one from the file.
  if (!base::is_valid_utf8(token) || base::trim_unicode_white_space(token).empty()) {
    if (base::diag::enabled()) base::diag::write("meta token", {{"variable", "ignored (blank or not UTF-8)"}});
    return std::nullopt;
  }
  return token;
}

// A Meta access token is a few hundred bytes; a file far larger than any
// token is not a token file.
constexpr std::uint64_t kMaxTokenFileBytes = 1024 * 1024;

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  // Each failure to read, whatever its cause, comes out as no content, so the log can say no more
  // than "file not read".
  auto content = platform::read_regular_file(path, kMaxTokenFileBytes);
  if (!content) return std::nullopt;
  return std::move(content->bytes);
}

std::optional<std::string> token_from_file() {
  auto dir = app_data_dir();
  if (!dir) {
    if (base::diag::enabled()) {
      base::diag::write("meta token", {{"found", false}, {"reason", "no application data directory"}});
    }
    return std::nullopt;
  }
  const auto path = *dir / "meta_user_token";
  auto content = read_whole_file(path);
  std::string_view token;
  // token views content's bytes, so content must stay unchanged until the copy at the end. It
  // stays empty when the file is unread, not UTF-8 or blank, which lets one test below cover all
  // three.
  if (content && base::is_valid_utf8(*content)) token = base::trim_unicode_white_space(*content);
  if (base::diag::enabled()) {
    // The order matters: content may be dereferenced only once the first test has shown that it is
    // there.
    const char* reason = !content                         ? "file not read"
                         : !base::is_valid_utf8(*content) ? "file not UTF-8"
                         : token.empty()                  ? "file blank"
                                                          : nullptr;
    if (reason != nullptr) {
      base::diag::write("meta token", {{"found", false}, {"reason", reason}, {"path", path.string()}});
    } else {
      base::diag::write("meta token", {{"found", true}, {"source", "file"}, {"path", path.string()}});
    }
  }
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

}  // namespace

std::optional<std::string> load_meta_user_token() {
  if (auto token = token_from_environment()) {
    if (base::diag::enabled()) base::diag::write("meta token", {{"found", true}, {"source", "META_USER_ACCESS_TOKEN"}});
    return token;
  }
  return token_from_file();
}

}  // namespace mcp
