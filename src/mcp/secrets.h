#pragma once
// The secrets this process holds (the Meta user token, Page tokens it has
// read, the broker token of the current call), kept so that none of them can
// leave the process in what it writes. The clients remember a secret as soon
// as they learn it; the loop passes every tool result text through
// scrub_secrets before writing it, so a peer that echoes a token back (in an
// error message, a decode error, a reply the tool prints) never gets it
// printed, whatever path the text took.
//
// How a text is scrubbed (secrets.cpp): the held secrets form one
// Aho–Corasick automaton over their bytes, rebuilt when the set changes. The
// text is read as every way of decoding it at once: at each position a byte
// may stand for itself or start an escape (`%XX`, `+`, `\"`, `\u00XX`, …),
// and the scan follows each reading in parallel, keeping one entry per
// automaton state. Each match's source range is taken back from its end, and
// each maximal union of overlapping ranges is replaced by "***". The cost is
// linear in the text and does not depend on how many secrets are held: the
// work at a position is one step per state the readings are in there, which
// for tokens is a handful (a reading that takes a "%", "+" or "\" as a byte
// of its own falls back to the start unless a secret holds that byte).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mcp {

// A credential is never this short; hiding a few letters would garble
// ordinary words of a message ("tok" inside "token inválido").
inline constexpr std::size_t kShortestSecret = 8;

// Adds `secret` to the secrets held for the process's life; shorter ones are
// ignored. Thread-safe.
void remember_secret(std::string_view secret);

// Holds `secret` as the secret of the current call, in place of the previous
// call's (keyporter's broker token, which may change on every call). Only one
// such secret is held at a time. Thread-safe.
void remember_call_secret(std::string_view secret);

// `text` with every held secret replaced by "***". A secret is found in any
// mix of the forms a peer may echo it in: raw, percent-encoded (either hex
// case, "+" or "%20" for a space) and JSON-escaped (\", \\, \/, \n, \u00XX).
// Where occurrences of secrets overlap, the union of their ranges is hidden
// as one "***"; occurrences that only touch stay separate.
std::string scrub_secrets(std::string text);

// The same with an explicit list, for callers and tests that hold their own.
std::string scrub_secrets(std::string text, const std::vector<std::string>& secrets);

}  // namespace mcp
