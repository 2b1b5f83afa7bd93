#pragma once
// The secrets this process holds (the Meta user token, Page tokens it has
// read, the broker token of a call), kept so that none of them can leave the
// process in what it writes. The clients remember a secret as soon as they
// learn it; the loop passes every tool result text through scrub_secrets
// before writing it, so a peer that echoes a token back (in an error message,
// a decode error, a reply the tool prints) never gets it printed, whatever
// path the text took.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mcp {

// A credential is never this short; hiding a few letters would garble
// ordinary words of a message ("tok" inside "token inválido").
inline constexpr std::size_t kShortestSecret = 8;

// Adds `secret` to the process's set; shorter ones are ignored. Thread-safe.
void remember_secret(std::string_view secret);

// `text` with every remembered secret replaced by "***". A secret is found in
// any mix of the forms a peer may echo it in: raw, percent-encoded (either
// hex case, "+" or "%20" for a space) and JSON-escaped (\", \\, \/, \n, \u00XX).
// Longer secrets are matched first, so a token that extends another is
// hidden whole.
std::string scrub_secrets(std::string text);

// The same with an explicit list, for callers and tests that hold their own.
std::string scrub_secrets(std::string text, const std::vector<std::string>& secrets);

}  // namespace mcp
