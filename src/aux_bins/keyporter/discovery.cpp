#include "aux_bins/keyporter/discovery.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "mcp/app_data_dir.h"
#include "mcp/json_line_parser.h"
#include "mcp/os_error.h"
#include "mcp/utf8.h"

namespace keyporter {
namespace {

// The whole file as bytes, or the operating system's description of the failure.
std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(mcp::os_error_text(errno));
  std::string bytes;
  char chunk[8192];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return std::unexpected(mcp::os_error_text(error));
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// Names the kind of a value only: a misplaced token must not end up in a message.
std::string kind_of(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer";
    case nlohmann::json::value_t::number_float: return "floating point";
    case nlohmann::json::value_t::string: return "string";
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

std::expected<std::string, std::string> string_member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::unexpected(std::string("missing field `") + key + "`");
  if (!it->is_string()) {
    return std::unexpected("invalid type: " + kind_of(*it) + ", expected a string for field `" + key + "`");
  }
  return it->get<std::string>();
}

}  // namespace

std::expected<std::filesystem::path, std::string> discovery_path() {
  const char* value = std::getenv(kDiscoveryFileVariable);
  if (value != nullptr && mcp::is_valid_utf8(value) && !mcp::trim_unicode_white_space(value).empty()) {
    return std::filesystem::path(value);
  }
  auto dir = mcp::app_data_dir();
  if (!dir) return std::unexpected("could not resolve broker discovery path");
  return *dir / kDiscoveryFileName;
}

std::expected<Discovery, std::string> parse_discovery(std::string_view bytes) {
  if (!mcp::is_valid_utf8(bytes)) return std::unexpected("invalid UTF-8 in discovery file");
  auto value = mcp::parse_json(bytes);
  if (!value) return std::unexpected(value.error());
  if (!value->is_object()) {
    return std::unexpected("invalid type: " + kind_of(*value) + ", expected struct Discovery");
  }
  auto base_url = string_member(*value, "baseUrl");
  if (!base_url) return std::unexpected(base_url.error());
  auto token = string_member(*value, "token");
  if (!token) return std::unexpected(token.error());
  return Discovery{std::move(*base_url), std::move(*token)};
}

std::expected<Discovery, std::string> read_discovery() {
  auto path = discovery_path();
  if (!path) return std::unexpected(path.error());
  auto bytes = read_file_bytes(*path);
  if (!bytes) {
    return std::unexpected("Halvora app bridge is not available at " + path->string() + ": " + bytes.error());
  }
  return parse_discovery(*bytes);
}

}  // namespace keyporter
