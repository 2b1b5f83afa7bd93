#pragma once
// The secrets this process holds (the Meta user token, the Page tokens of the
// listings it has read, the broker token of the current call), kept so that
// none of them can leave the process in what it writes. The clients remember a
// secret as soon as they learn it; the loop passes every tool result text
// through scrub_secrets before writing it, so a peer that echoes a token back
// (in an error message, a decode error, a reply the tool prints) never gets it
// printed, whatever path the text took.
//
// How a text is scrubbed, the invariants the scan keeps and what bounds its
// work are written at the head of secrets.cpp.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mcp {

// A credential is never this short; hiding a few letters would garble
// ordinary words of a message ("tok" inside "token inválido").
inline constexpr std::size_t kShortestSecret = 8;

// Bytes of secrets from earlier listings kept beside the latest listing's
// (remember_listed_secrets); past it the oldest listing is dropped whole.
inline constexpr std::size_t kEarlierListingsBudget = std::size_t{1} << 18;

// Adds `secret` to the secrets held for the process's life (the user token),
// and the same without the white space around it, which is how a peer that
// reads it would echo it; shorter ones are ignored. Thread-safe.
void remember_secret(std::string_view secret);

// Holds the secrets of a listing a peer just gave (postdeck's Page tokens).
// They are always held until the next listing; the listings before it are
// kept while their secrets total at most kEarlierListingsBudget bytes. Secrets
// shorter than kShortestSecret are ignored. Thread-safe.
void remember_listed_secrets(const std::vector<std::string_view>& listing);

// Holds `secret` as the secret of the current call, in place of the previous
// call's (keyporter's broker token, which may change on every call). Only one
// such secret is held at a time. Thread-safe.
void remember_call_secret(std::string_view secret);

// The bytes of all secrets the process holds now, each counted once.
std::size_t held_secret_bytes();

// `text` with every held secret replaced by "***". A secret is found in any
// mix of the forms a peer may echo it in: raw, percent-encoded (either hex
// case, "+" or "%20" for a space, and once more inside a URL: "%25XX"),
// JSON-escaped (\", \\, \/, \n, \u00XX). Where occurrences of secrets
// overlap, the union of their ranges is hidden as one "***"; occurrences that
// only touch stay separate.
std::string scrub_secrets(std::string text);

// The same with an explicit list, for callers and tests that hold their own.
std::string scrub_secrets(std::string text, const std::vector<std::string>& secrets);

}  // namespace mcp
