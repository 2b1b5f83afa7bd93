/*
 * Finds the broker's discovery file, reads it under a size limit and turns its JSON into a base
 * URL and a token. read_discovery() runs the steps in order: discovery_path() picks the file,
 * read_file_bytes() loads it, parse_discovery() checks it. Each step hands back an error text
 * instead of throwing, and the first failure ends the chain. No result is kept between calls.
 */
#include "aux_bins/keyporter/discovery.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "base/os_error.h"
#include "base/text_or.h"
#include "base/utf8.h"
#include "mcp/app_data_dir.h"
#include "platform/regular_file.h"

namespace keyporter {
namespace {

// The broker's address and token fit in a few hundred bytes.
constexpr std::uint64_t kMaxDiscoveryFileBytes = 1024 * 1024;

// The whole file as bytes, or why it was not read. The path may name a FIFO
// or a device: only a regular file of bounded size is read.
base::TextOr read_file_bytes(const std::filesystem::path& path) {
  auto content = platform::read_regular_file(path, kMaxDiscoveryFileBytes);
  if (content) return std::move(content->bytes);
  switch (content.error().refusal) {
    case platform::FileRefusal::NotRegular: return std::unexpected(std::string("not a regular file"));
    case platform::FileRefusal::TooLarge: return std::unexpected(std::string("file is larger than 1 MiB"));
    // Only this case carries an operating system error worth quoting, so it leaves the switch for
    // the line below.
    case platform::FileRefusal::System: break;
  }
  return std::unexpected(base::os_error_text(content.error().error_number));
}

// Tells an absent member from one of the wrong type: {} lacks "token", while {"token": 7} has one
// that is no string. On success the text is copied, so it outlives the parsed document.
base::TextOr string_member(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = base::json_member(object, key);
  if (value == nullptr) return std::unexpected(std::string("missing field `") + key + "`");
  const std::string* text = base::json_text(*value);
  if (text == nullptr) {
    // The kind only: a misplaced token must not end up in a message.
    return std::unexpected("invalid type: " + base::json_kind(*value) + ", expected a string for field `" + key + "`");
  }
  return *text;
}

}  // namespace

std::expected<std::filesystem::path, std::string> discovery_path() {
  const char* value = std::getenv(kDiscoveryFileVariable);
  // Trimming serves the blank test alone: "   " falls back to the default file, but "/tmp/b.json "
  // keeps its trailing space.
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
  if (!base::json_is_object(*value)) {
    return std::unexpected("invalid type: " + base::json_kind(*value) + ", expected struct Discovery");
  }
  // Members are checked in this order, so an empty object reports only "missing field `baseUrl`".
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
  // Read failures name the path, as in "... not available at <path>: file is larger than 1 MiB";
  // parse errors below go out unchanged.
  if (!bytes) {
    return std::unexpected("Halvora app bridge is not available at " + path->string() + ": " + bytes.error());
  }
  return parse_discovery(*bytes);
}

}  // namespace keyporter
