#pragma once
// The subset of the WHATWG URL standard we rely on: parsing an absolute URL
// (no base URL, no state override) and serialising the result.
//
// Whoever checks a parsed URL must connect to `href()` of that same value, so
// that what was checked is exactly what is reached.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Url {
  std::string scheme;                   // lower case, without ":"
  std::string username;                 // percent-encoded
  std::string password;                 // percent-encoded
  std::optional<std::string> host;      // serialised host; none for "scheme:path" URLs
  std::optional<std::uint16_t> port;    // none when absent or equal to the scheme's default
  bool has_opaque_path = false;         // "mailto:x" style: path holds one opaque string
  std::vector<std::string> path;        // segments, percent-encoded
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  [[nodiscard]] std::string pathname() const;
  [[nodiscard]] std::string href() const;
};

// Parses `input` (UTF-8 text) as an absolute URL. The error is the parser's
// one-line description, e.g. "relative URL without a base" or "invalid port
// number". Hosts that are not plain ASCII are refused (see parse_host).
std::expected<Url, std::string> parse_absolute_url(std::string_view input);

}  // namespace platform
