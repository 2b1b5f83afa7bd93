/*
 * Turns the host text of a URL into one canonical spelling, or into a short error text, along the
 * lines of the WHATWG URL Standard. parse_host picks the route: brackets mean IPv6, an opaque host
 * is only checked and escaped, and anything else is percent-decoded, lower-cased, checked and then
 * read as IPv4 if its last label looks numeric. Addresses are parsed to integers and written out
 * again, so different spellings of one address end up as the same text. The functions share no
 * state beyond constants.
 */
#include "platform/whatwg_host.h"

#include <optional>
#include <vector>

#include "base/ascii.h"
#include "base/text_or.h"

namespace platform {
namespace {

constexpr const char* kInvalidIpv4 = "invalid IPv4 address";
constexpr const char* kInvalidIpv6 = "invalid IPv6 address";
constexpr const char* kInvalidDomainCharacter = "invalid domain character";
constexpr const char* kInvalidInternationalDomain = "invalid international domain name";

using base::is_ascii_digit;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" is not in this set, so an opaque host keeps its percent escapes as written.
bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
  }
}

// Runs on text that was already decoded once, so a "%" still present comes from a malformed escape
// or a doubly encoded one ("%2541" has become "%41"), and is refused here.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// The result holds at least one part, even for empty text, so callers may use back() unchecked.
// "a." gives "a" and an empty part.
std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// One part of an IPv4 address: decimal, "0x" hexadecimal or "0" octal.
// Values above 2^32 are clamped; the caller refuses them anyway.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // One more hexadecimal step from 2^40 stays below 2^45, so the product cannot wrap round, and a
  // clamped value still exceeds the largest bound parse_ipv4 applies, 2^32.
  constexpr std::uint64_t kClamp = std::uint64_t{1} << 40;
  std::uint64_t value = 0;
  for (char c : input) {
    int digit = hex_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kClamp) value = kClamp;
  }
  // A bare "0x" has no digits left after its prefix and counts as 0.
  return value;
}

// Whether the last label (ignoring one trailing dot) looks like a number, in
// which case the whole host must be an IPv4 address.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_on_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  bool all_digits = !last.empty();
  for (char c : last) all_digits = all_digits && is_ascii_digit(c);
  // The digit test also catches "09", which fails as octal: it must go to parse_ipv4 and be
  // refused there, not pass as a domain name.
  return all_digits || parse_ipv4_number(last).has_value();
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // An incomplete or non-hexadecimal escape is copied through as it stands. Decoded bytes are
    // not scanned again.
    if (input[i] == '%' && i + 2 < input.size() && hex_value(input[i + 1]) >= 0 && hex_value(input[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

// Domain to ASCII for the domains we accept: ASCII only, lower-cased.
base::TextOr ascii_domain(std::string_view domain) {
  std::string ascii;
  ascii.reserve(domain.size());
  for (char ch : domain) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return std::unexpected(kInvalidInternationalDomain);
    ascii.push_back(base::to_ascii_lower(ch));
  }
  // Labels are compared after lower-casing, so "XN--" is caught as well.
  for (std::string_view label : split_on_dots(ascii)) {
    if (label.starts_with("xn--")) return std::unexpected(kInvalidInternationalDomain);
  }
  for (char c : ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected(kInvalidDomainCharacter);
    }
  }
  return ascii;
}

base::TextOr parse_opaque_host(std::string_view input) {
  std::string out;
  for (char ch : input) {
    auto c = static_cast<unsigned char>(ch);
    if (is_forbidden_host_code_point(c)) return std::unexpected(kInvalidDomainCharacter);
    if (c < 0x20 || c > 0x7E) {
      base::append_percent_encoded(out, c);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

// The dotted IPv4 form at the end of an IPv6 address ("::ffff:1.2.3.4").
// `at` points at its first digit; fills two pieces from `piece`.
bool parse_embedded_ipv4(std::string_view input, std::size_t at, std::array<std::uint16_t, 8>& address,
                         std::size_t& piece) {
  int numbers_seen = 0;
  while (at < input.size()) {
    if (numbers_seen > 0) {
      if (input[at] != '.' || numbers_seen >= 4) return false;
      ++at;
    }
    if (at >= input.size() || !is_ascii_digit(input[at])) return false;
    // -1 means no digit yet, which keeps a lone "0" valid while "00" and "01" fail on their second
    // digit.
    int value = -1;
    while (at < input.size() && is_ascii_digit(input[at])) {
      int digit = input[at] - '0';
      if (value == 0) return false;  // no leading zeros
      value = value < 0 ? digit : value * 10 + digit;
      if (value > 255) return false;
      ++at;
    }
    // Two numbers share one 16-bit piece, high byte first: "1.2" gives 1, then 1 * 0x100 + 2 =
    // 0x0102. The piece must be zero on entry.
    address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + value);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4) ++piece;
  }
  return numbers_seen == 4;
}

}  // namespace

std::expected<std::uint32_t, std::string> parse_ipv4(std::string_view input) {
  auto parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::unexpected(kInvalidIpv4);
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto number = parse_ipv4_number(part);
    if (!number) return std::unexpected(kInvalidIpv4);
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::unexpected(kInvalidIpv4);
  }
  std::uint64_t last = numbers.back();
  // The last number fills all the bytes the earlier ones leave. With three parts it covers two
  // bytes and must stay below 2^16; with one part the bound is 2^32, which needs the 64-bit shift.
  if (last >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::unexpected(kInvalidIpv4);
  std::uint64_t address = last;
  // "127.1" becomes (127 << 24) + 1, that is 127.0.0.1.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!out.empty()) out.push_back('.');
    out += std::to_string((address >> shift) & 0xFF);
  }
  return out;
}

std::expected<std::array<std::uint16_t, 8>, std::string> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t at = 0;
  auto fail = [] { return std::unexpected(std::string(kInvalidIpv6)); };

  if (at < input.size() && input[at] == ':') {
    if (at + 1 >= input.size() || input[at + 1] != ':') return fail();
    at += 2;
    // Stepping past a piece leaves it zero, so "::" stands for at least one zero piece. `compress`
    // is the index of the first piece after it.
    compress = ++piece;
  }
  while (at < input.size()) {
    if (piece == 8) return fail();
    if (input[at] == ':') {
      if (compress) return fail();
      ++at;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at < input.size() && hex_value(input[at]) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(input[at]));
      ++at;
      ++length;
    }
    if (at < input.size() && input[at] == '.') {
      if (length == 0 || piece > 6) return fail();
      // The first decimal number was already consumed as hex digits, so the parser goes back by
      // `length` to read it again. It succeeds only at the end of the input.
      if (!parse_embedded_ipv4(input, at - length, address, piece)) return fail();
      at = input.size();
      break;
    }
    if (at < input.size() && input[at] == ':') {
      ++at;
      // A single trailing colon is refused. In "1::" the second colon is still unread here and is
      // taken by the next round.
      if (at >= input.size()) return fail();
    } else if (at < input.size()) {
      // Reached for a fifth hex digit too, since the loop above stops after four.
      return fail();
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces read after "::" to the end, last one first. For "1::2", piece is 3 and
    // compress is 2, so one swap puts the 2 from index 2 into index 7 and a zero in its place.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail();
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::optional<std::size_t> compress;
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    // Starting from 1 with a strict comparison leaves a lone zero piece written as "0" and lets
    // the earlier of two equal runs win.
    if (j - i > best_length) {
      best_length = j - i;
      compress = i;
    }
    i = j == i ? i + 1 : j;
  }
  const char* kHex = base::kLowerHexDigits;
  std::string out;
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // After an earlier piece its own ":" is already written, so one more completes the "::"; at
      // the start both are needed.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string hex;
    // The exit test comes after the digit is written, so a zero piece still yields "0".
    for (unsigned v = address[i];; v >>= 4) {
      hex.insert(hex.begin(), kHex[v & 0xF]);
      if (v < 0x10) break;
    }
    out += hex;
    if (i != 7) out.push_back(':');
  }
  return out;
}

base::TextOr parse_host(std::string_view input, bool is_opaque) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']') || input.size() < 2) return std::unexpected(kInvalidIpv6);
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(address.error());
    std::string host = "[";  // appended piecewise: GCC 12 warns (-Wrestrict) on "[" + text
    host += serialize_ipv6(*address);
    host += ']';
    return host;
  }
  if (is_opaque) return parse_opaque_host(input);
  auto domain = ascii_domain(percent_decode(input));
  if (!domain) return domain;
  if (domain->empty()) return std::unexpected("empty host");
  // A numeric last label rules out a domain name: "a.1" is an error, not a name.
  if (ends_in_a_number(*domain)) {
    auto address = parse_ipv4(*domain);
    if (!address) return std::unexpected(address.error());
    return serialize_ipv4(*address);
  }
  return domain;
}

}  // namespace platform
