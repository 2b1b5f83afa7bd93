#pragma once
// Host parsing of the WHATWG URL standard, the part our URL layer needs:
// bracketed IPv6 addresses, the IPv4 number forms, ASCII domains and the
// opaque hosts of non-special schemes.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/text_or.h"

namespace platform {

// The serialised host ("127.0.0.1", "[::1]", "example.com", ...) or the
// parser's one-line description of the fault.
//
// Domains that are not plain ASCII once percent-decoded (and "xn--" labels,
// which stand for such domains) are refused: mapping them would need the full
// international domain name tables, and a host we cannot judge is a host we
// do not connect to.
base::TextOr parse_host(std::string_view input, bool is_opaque);

// The pieces below are exposed for tests.
std::expected<std::uint32_t, std::string> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);
std::expected<std::array<std::uint16_t, 8>, std::string> parse_ipv6(std::string_view input);
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

}  // namespace platform
