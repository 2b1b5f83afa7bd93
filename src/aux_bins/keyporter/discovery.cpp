#include "aux_bins/keyporter/discovery.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include <nlohmann/json.hpp>

#include "mcp/app_data_dir.h"
#include "base/json_read.h"
#include "base/os_error.h"
#include "base/utf8.h"
#include "platform/regular_file.h"

namespace keyporter {
namespace {

// The broker's address and token fit in a few hundred bytes.
constexpr std::uint64_t kMaxDiscoveryFileBytes = 1024 * 1024;

// The whole file as bytes, or why it was not read. The path may name a FIFO
// or a device: only a regular file of bounded size is read.
std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path) {
  auto content = platform::read_regular_file(path, kMaxDiscoveryFileBytes);
  if (content) return std::move(content->bytes);
  switch (content.error().refusal) {
    case platform::FileRefusal::NotRegular: return std::unexpected(std::string("not a regular file"));
    case platform::FileRefusal::TooLarge: return std::unexpected(std::string("file is larger than 1 MiB"));
    case platform::FileRefusal::System: break;
  }
  return std::unexpected(base::os_error_text(content.error().error_number));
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
  if (value != nullptr && base::is_valid_utf8(value) && !base::trim_unicode_white_space(value).empty()) {
    return std::filesystem::path(value);
  }
  auto dir = mcp::app_data_dir();
  if (!dir) return std::unexpected("could not resolve broker discovery path");
  return *dir / kDiscoveryFileName;
}

std::expected<Discovery, std::string> parse_discovery(std::string_view bytes) {
  if (!base::is_valid_utf8(bytes)) return std::unexpected("invalid UTF-8 in discovery file");
  auto value = base::parse_json(bytes);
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
