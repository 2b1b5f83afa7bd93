#include "mcp/meta_token.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "base/utf8.h"
#include "mcp/app_data_dir.h"
#include "platform/regular_file.h"

namespace mcp {
namespace {

std::optional<std::string> token_from_environment() {
  const char* value = std::getenv("META_USER_ACCESS_TOKEN");
  if (value == nullptr) return std::nullopt;
  std::string token(value);
  if (!base::is_valid_utf8(token) || base::trim_unicode_white_space(token).empty()) return std::nullopt;
  return token;
}

// A Meta access token is a few hundred bytes; a file far larger than any
// token is not a token file.
constexpr std::uint64_t kMaxTokenFileBytes = 1024 * 1024;

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  auto content = platform::read_regular_file(path, kMaxTokenFileBytes);
  if (!content) return std::nullopt;
  return std::move(content->bytes);
}

std::optional<std::string> token_from_file() {
  auto dir = app_data_dir();
  if (!dir) return std::nullopt;
  auto content = read_whole_file(*dir / "meta_user_token");
  if (!content || !base::is_valid_utf8(*content)) return std::nullopt;
  std::string_view token = base::trim_unicode_white_space(*content);
  if (token.empty()) return std::nullopt;
  return std::string(token);
}

}  // namespace

std::optional<std::string> load_meta_user_token() {
  if (auto token = token_from_environment()) return token;
  return token_from_file();
}

}  // namespace mcp
