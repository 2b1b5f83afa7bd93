#include "mcp/secrets.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace mcp {
namespace {

std::mutex& secrets_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::string>& secret_list() {
  static std::vector<std::string> secrets;  // longest first
  return secrets;
}

std::optional<unsigned> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// The byte that `count` hex digits at `at` stand for.
std::optional<unsigned> hex_at(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto digit = hex_value(text[at + i]);
    if (!digit) return std::nullopt;
    value = value * 16 + *digit;
  }
  return value;
}

std::optional<char> json_short_escape(char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return std::nullopt;
  }
}

// Where one written form of the byte `want` that starts at `at` ends, if the
// text holds one there.
std::optional<std::size_t> match_byte(std::string_view text, std::size_t at, char want) {
  const char c = text[at];
  if (c == want) return at + 1;
  if (c == '+' && want == ' ') return at + 1;
  if (c == '%') {
    auto byte = hex_at(text, at + 1, 2);
    if (byte && static_cast<char>(*byte) == want) return at + 3;
    return std::nullopt;
  }
  if (c == '\\' && at + 1 < text.size()) {
    if (text[at + 1] == 'u') {
      auto code = hex_at(text, at + 2, 4);
      if (code && *code < 0x80 && static_cast<char>(*code) == want) return at + 6;
      return std::nullopt;
    }
    auto escaped = json_short_escape(text[at + 1]);
    if (escaped && *escaped == want) return at + 2;
  }
  return std::nullopt;
}

// The end of `secret` written at `at`, byte by byte in any of the forms.
std::optional<std::size_t> match_secret(std::string_view text, std::size_t at, std::string_view secret) {
  for (char want : secret) {
    if (at >= text.size()) return std::nullopt;
    auto next = match_byte(text, at, want);
    if (!next) return std::nullopt;
    at = *next;
  }
  return at;
}

std::string scrub_sorted(std::string_view text, const std::vector<std::string>& longest_first) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::optional<std::size_t> end;
    for (const auto& secret : longest_first) {
      if ((end = match_secret(text, at, secret))) break;
    }
    if (end) {
      out += "***";
      at = *end;
    } else {
      out += text[at++];
    }
  }
  return out;
}

void insert_longest_first(std::vector<std::string>& secrets, std::string_view secret) {
  if (secret.size() < kShortestSecret) return;
  if (std::find(secrets.begin(), secrets.end(), secret) != secrets.end()) return;
  auto at = std::find_if(secrets.begin(), secrets.end(),
                         [&](const std::string& held) { return held.size() < secret.size(); });
  secrets.insert(at, std::string(secret));
}

}  // namespace

void remember_secret(std::string_view secret) {
  std::lock_guard lock(secrets_mutex());
  insert_longest_first(secret_list(), secret);
}

std::string scrub_secrets(std::string text) {
  std::lock_guard lock(secrets_mutex());
  if (secret_list().empty()) return text;
  return scrub_sorted(text, secret_list());
}

std::string scrub_secrets(std::string text, const std::vector<std::string>& secrets) {
  std::vector<std::string> sorted;
  for (const auto& secret : secrets) insert_longest_first(sorted, secret);
  if (sorted.empty()) return text;
  return scrub_sorted(text, sorted);
}

}  // namespace mcp
