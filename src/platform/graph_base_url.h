#pragma once
// Where the Meta Graph API lives. Tests and local set-ups point the Meta
// servers at a stand-in through HALVORA_GRAPH_API_BASE_URL.
#include <expected>
#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* kGraphBaseUrlVariable = "HALVORA_GRAPH_API_BASE_URL";
inline constexpr const char* kDefaultGraphBaseUrl = "https://graph.facebook.com";

// Access tokens travel in Graph URLs, so only https:// bases are accepted,
// or http:// to a loopback host (127.0.0.1, localhost, [::1]) for stand-ins.
// The result has no trailing "/". The error names the variable.
std::expected<std::string, std::string> graph_api_base_url();

// The same check for any base URL text (used for the variable's value).
std::expected<std::string, std::string> checked_graph_base_url(std::string_view value);

// A web base URL setting (the fallback links of posts): the variable's value
// without trailing "/", or the default when unset or empty.
std::string web_base_url(const char* variable, const char* default_value);

}  // namespace platform
