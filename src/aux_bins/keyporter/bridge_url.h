#pragma once
// The loopback check: the broker is only ever reached at http://127.0.0.1
// with an explicit port, without user info or fragment.
#include <expected>
#include <string>
#include <string_view>

#include "aux_bins/keyporter/discovery.h"
#include "platform/whatwg_url.h"

namespace keyporter {

inline constexpr const char* kNotLoopback = "Halvora app bridge is not loopback";

// Scheme "http", host 127.0.0.1, a port other than the default, no user name,
// no password, no fragment.
bool is_loopback_bridge(const platform::Url& url);

// The base URL without its trailing "/" characters, followed by `path`
// (which starts with "/" and may carry a query), parsed and checked.
// Requests must go to href() of the result and nowhere else.
std::expected<platform::Url, std::string> local_bridge_url(const Discovery& discovery, std::string_view path);

}  // namespace keyporter
