/*
 * Parses the text of an absolute URL into a Url and writes such a value back as text. Input is
 * first stripped of blanks and line breaks, then a state machine reads it byte by byte; its
 * handlers share the position, a buffer of pending text and the Url being filled. A handler that
 * meets a byte belonging to the next state steps the position back, so that byte is read again
 * under the new state. The first failure text ends the parse. Serialising joins the stored pieces,
 * which are already encoded or in host form, and encodes nothing itself.
 */
#include "platform/whatwg_url.h"

#include <cstddef>
#include <utility>

#include "base/ascii.h"
#include "platform/whatwg_host.h"

namespace platform {
namespace {

// Outside 0..255, so no input byte, not even 0xFF or NUL, can be mistaken for the end.
constexpr int kEof = -1;

constexpr const char* kRelativeWithoutBase = "relative URL without a base";
constexpr const char* kInvalidPort = "invalid port number";
constexpr const char* kEmptyHost = "empty host";

// ---- percent-encode sets, as predicates on one byte of UTF-8 ----

bool in_c0_control_set(unsigned char c) { return c < 0x20 || c > 0x7E; }

bool in_fragment_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}

bool in_query_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}

// A single quote is encoded in the query of special schemes and stays literal in that of other
// schemes.
bool in_special_query_set(unsigned char c) { return in_query_set(c) || c == '\''; }

bool in_path_set(unsigned char c) { return in_query_set(c) || c == '?' || c == '`' || c == '{' || c == '}'; }

bool in_userinfo_set(unsigned char c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
         c == '|';
}

using EncodeSet = bool (*)(unsigned char);

// '%' is in none of the sets, so escapes already present in the input pass through unchanged:
// "%20" does not become "%2520".
void append_encoded(std::string& out, char ch, EncodeSet in_set) {
  auto c = static_cast<unsigned char>(ch);
  if (!in_set(c)) {
    out.push_back(ch);
    return;
  }
  base::append_percent_encoded(out, c);
}

// ---- small predicates of the standard ----

using base::is_ascii_alpha;
using base::is_ascii_digit;
char to_lower(int c) { return base::to_ascii_lower(static_cast<char>(c)); }

// Being special changes several rules below: a backslash counts as a slash, the query set differs,
// and the path is never left empty.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// The -1 for schemes without a default can't equal a parsed port, so their port is always kept.
int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != to_lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

// Percent-encoded dots count as dots, in either case, so "/a/%2E%2e/b" climbs just as "/a/../b"
// does. This works because the path buffer keeps an existing '%' as it is.
bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// The '|' spelling need not be considered in a stored first segment of a file URL: path() rewrites
// it to ':' before storing.
bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// Leading and trailing C0 controls and spaces go; tabs and newlines anywhere go.
std::string preprocess(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

enum class State {
  kSchemeStart,
  kScheme,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kPathOrAuthority,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// The basic URL parser without base URL and without state override. Works on
// UTF-8 bytes: every multi-byte code point is percent-encoded byte by byte,
// which is what encoding the code point gives.
class Parser {
 public:
  explicit Parser(std::string input) : input_(std::move(input)) {}

  // Handlers signal success with an empty string, so each failure text must be non-empty. The
  // result is moved out of the parser, which makes a Parser good for one run.
  std::expected<Url, std::string> run() {
    const auto size = static_cast<std::ptrdiff_t>(input_.size());
    for (pointer_ = 0;; ++pointer_) {
      int c = pointer_ < size ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)]) : kEof;
      if (auto failure = step(c); !failure.empty()) return std::unexpected(std::move(failure));
      if (pointer_ >= size) break;
    }
    return std::move(url_);
  }

 private:
  std::string input_;
  std::ptrdiff_t pointer_ = 0;
  State state_ = State::kSchemeStart;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  Url url_;

  [[nodiscard]] bool special() const { return is_special_scheme(url_.scheme); }
  // Looks at the byte after the current one, and is false at the last byte.
  [[nodiscard]] bool remaining_starts_with(char c) const {
    auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() && input_[next] == c;
  }
  // Depends on url_.scheme, so it gives the right answer only once scheme() has stored it.
  [[nodiscard]] bool is_slash(int c) const { return c == '/' || (special() && c == '\\'); }
  [[nodiscard]] bool ends_authority(int c) const { return c == kEof || c == '?' || c == '#' || is_slash(c); }

  // Each state returns "" to go on, or the failure text.
  std::string step(int c) {
    switch (state_) {
      case State::kSchemeStart: return scheme_start(c);
      case State::kScheme: return scheme(c);
      case State::kSpecialAuthoritySlashes: return special_authority_slashes(c);
      case State::kSpecialAuthorityIgnoreSlashes: return special_authority_ignore_slashes(c);
      case State::kPathOrAuthority: return path_or_authority(c);
      case State::kAuthority: return authority(c);
      case State::kHost: return host(c);
      case State::kPort: return port(c);
      case State::kFile: return file(c);
      case State::kFileSlash: return file_slash(c);
      case State::kFileHost: return file_host(c);
      case State::kPathStart: return path_start(c);
      case State::kPath: return path(c);
      case State::kOpaquePath: return opaque_path(c);
      case State::kQuery: return query(c);
      case State::kFragment: return fragment(c);
    }
    return "";
  }

  std::string scheme_start(int c) {
    if (!is_ascii_alpha(c)) return kRelativeWithoutBase;  // no scheme, and no base to lean on
    buffer_.push_back(to_lower(c));
    state_ = State::kScheme;
    return "";
  }

  std::string scheme(int c) {
    if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
      buffer_.push_back(to_lower(c));
      return "";
    }
    if (c != ':') return kRelativeWithoutBase;
    // From here on special() can be relied on, and the buffer is free for the next state.
    url_.scheme = std::move(buffer_);
    buffer_.clear();
    if (url_.scheme == "file") {
      state_ = State::kFile;
    } else if (special()) {
      state_ = State::kSpecialAuthoritySlashes;
    } else if (remaining_starts_with('/')) {
      state_ = State::kPathOrAuthority;
      // Skips the slash just peeked at, so path_or_authority() sees the byte after it: a second
      // '/' starts an authority, anything else a path.
      ++pointer_;
    } else {
      url_.has_opaque_path = true;
      // opaque_path() appends to path.front(), so this one string must exist before that state is
      // entered.
      url_.path.emplace_back();
      state_ = State::kOpaquePath;
    }
    return "";
  }

  std::string special_authority_slashes(int c) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    if (c == '/' && remaining_starts_with('/')) {
      ++pointer_;
    } else {
      --pointer_;
    }
    return "";
  }

  std::string special_authority_ignore_slashes(int c) {
    if (c != '/' && c != '\\') {
      state_ = State::kAuthority;
      --pointer_;
    }
    return "";
  }

  std::string path_or_authority(int c) {
    if (c == '/') {
      state_ = State::kAuthority;
    } else {
      state_ = State::kPath;
      --pointer_;
    }
    return "";
  }

  // Collects text until it is known whether an '@' follows. Text before an '@' is user
  // information; what remains when the authority ends is host and port, which are read a second
  // time by host() and port().
  std::string authority(int c) {
    if (c == '@') {
      // An earlier '@' turned out to be part of the user information, so it is put back in encoded
      // form. "a@b@h" gives the username "a%40b" and the host "h"; the last '@' decides.
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (char ch : buffer_) {
        // Only the first colon separates username from password. In "u:p:q@h" the second one is
        // encoded into the password.
        if (ch == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        append_encoded(password_token_seen_ ? url_.password : url_.username, ch, in_userinfo_set);
      }
      buffer_.clear();
      return "";
    }
    if (ends_authority(c)) {
      if (at_sign_seen_ && buffer_.empty()) return kEmptyHost;
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::kHost;
      return "";
    }
    buffer_.push_back(static_cast<char>(c));
    return "";
  }

  // Non-special schemes have their host parsed as opaque. The buffer is emptied on success because
  // port() and path() start filling it afresh.
  std::string set_host_from_buffer() {
    auto parsed = parse_host(buffer_, !special());
    if (!parsed) return parsed.error();
    url_.host = std::move(*parsed);
    buffer_.clear();
    return "";
  }

  std::string host(int c) {
    // Colons inside brackets belong to an IPv6 address: "[::1]:80" splits at the last colon, not
    // the first.
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return kEmptyHost;
      state_ = State::kPort;
      return set_host_from_buffer();
    }
    if (ends_authority(c)) {
      --pointer_;
      if (special() && buffer_.empty()) return kEmptyHost;
      state_ = State::kPathStart;
      return set_host_from_buffer();
    }
    if (c == '[') inside_brackets_ = true;
    if (c == ']') inside_brackets_ = false;
    buffer_.push_back(static_cast<char>(c));
    return "";
  }

  std::string port(int c) {
    if (is_ascii_digit(c)) {
      buffer_.push_back(static_cast<char>(c));
      return "";
    }
    if (!ends_authority(c)) return kInvalidPort;
    if (!buffer_.empty()) {
      long value = 0;
      for (char digit : buffer_) {
        value = value * 10 + (digit - '0');
        // Checked after each digit, so value stays far below the limit of long however many digits
        // there are. Leading zeros are harmless: "00080" is 80.
        if (value > 65535) return kInvalidPort;
      }
      if (value == default_port(url_.scheme)) {
        url_.port.reset();
      } else {
        url_.port = static_cast<std::uint16_t>(value);
      }
      buffer_.clear();
    }
    state_ = State::kPathStart;
    --pointer_;
    return "";
  }

  std::string file(int c) {
    url_.host = "";
    if (c == '/' || c == '\\') {
      state_ = State::kFileSlash;
    } else {
      state_ = State::kPath;
      --pointer_;
    }
    return "";
  }

  std::string file_slash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::kFileHost;
    } else {
      state_ = State::kPath;
      --pointer_;
    }
    return "";
  }

  // File URLs have no user information or port state, so an '@' or ':' here goes to parse_host()
  // as part of the host.
  std::string file_host(int c) {
    if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_.push_back(static_cast<char>(c));
      return "";
    }
    --pointer_;
    if (is_windows_drive_letter(buffer_)) {
      // "file://C:/x": the drive letter belongs to the path; buffer is kept for it.
      state_ = State::kPath;
      return "";
    }
    state_ = State::kPathStart;
    if (buffer_.empty()) {
      url_.host = "";
      return "";
    }
    if (auto failure = set_host_from_buffer(); !failure.empty()) return failure;
    if (url_.host == "localhost") url_.host = "";
    return "";
  }

  std::string path_start(int c) {
    if (special()) {
      state_ = State::kPath;
      if (c != '/' && c != '\\') --pointer_;
    } else if (c == '?') {
      url_.query = "";
      state_ = State::kQuery;
    } else if (c == '#') {
      url_.fragment = "";
      state_ = State::kFragment;
    } else if (c != kEof) {
      state_ = State::kPath;
      if (c != '/') --pointer_;
    }
    return "";
  }

  void shorten_path() {
    if (url_.scheme == "file" && url_.path.size() == 1 && is_normalized_windows_drive_letter(url_.path.front())) {
      return;
    }
    if (!url_.path.empty()) url_.path.pop_back();
  }

  std::string path(int c) {
    if (!(c == kEof || is_slash(c) || c == '?' || c == '#')) {
      append_encoded(buffer_, static_cast<char>(c), in_path_set);
      return "";
    }
    bool slash = is_slash(c);
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      // A dot segment that ends the path leaves a trailing slash: "/a/b/.." becomes the segments
      // "a" and "", written "/a/". When a slash follows, the next segment supplies the ending
      // instead.
      if (!slash) url_.path.emplace_back();
    } else if (is_single_dot_segment(buffer_)) {
      if (!slash) url_.path.emplace_back();
    } else {
      if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      // An empty buffer is stored as well, so doubled slashes survive: "/a//b" has three segments.
      url_.path.push_back(std::move(buffer_));
    }
    buffer_.clear();
    if (c == '?') {
      // Must be set before the state changes, because query() dereferences it. It also lets a bare
      // "?" survive as an empty query, distinct from none. The fragment follows the same rule.
      url_.query = "";
      state_ = State::kQuery;
    } else if (c == '#') {
      url_.fragment = "";
      state_ = State::kFragment;
    }
    return "";
  }

  std::string opaque_path(int c) {
    if (c == '?') {
      url_.query = "";
      state_ = State::kQuery;
    } else if (c == '#') {
      url_.fragment = "";
      state_ = State::kFragment;
    } else if (c != kEof) {
      // Only controls and bytes above 0x7E are encoded here; slashes and dot segments have no
      // special meaning in an opaque path.
      append_encoded(url_.path.front(), static_cast<char>(c), in_c0_control_set);
    }
    return "";
  }

  std::string query(int c) {
    if (c != '#' && c != kEof) {
      buffer_.push_back(static_cast<char>(c));
      return "";
    }
    EncodeSet set = special() ? in_special_query_set : in_query_set;
    for (char ch : buffer_) append_encoded(*url_.query, ch, set);
    buffer_.clear();
    if (c == '#') {
      url_.fragment = "";
      state_ = State::kFragment;
    }
    return "";
  }

  // Nothing ends a fragment but the end of input, so a further '#' is kept as is.
  std::string fragment(int c) {
    if (c != kEof) append_encoded(*url_.fragment, static_cast<char>(c), in_fragment_set);
    return "";
  }
};

}  // namespace

// Each segment brings its own leading slash: no segments give "", one empty segment gives "/".
std::string Url::pathname() const {
  if (has_opaque_path) return path.empty() ? std::string() : path.front();
  std::string out;
  for (const auto& segment : path) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) {
        out.push_back(':');
        out += password;
      }
      out.push_back('@');
    }
    out += *host;
    if (port) {
      out.push_back(':');
      out += std::to_string(*port);
    }
  } else if (!has_opaque_path && path.size() > 1 && path.front().empty()) {
    // Without a host, the segments "" and "p" would be written "//p", and "p" would then parse as
    // the host.
    out += "/.";  // keeps "scheme:/.//p" from reading back as a host
  }
  out += pathname();
  if (query) {
    out.push_back('?');
    out += *query;
  }
  if (fragment) {
    out.push_back('#');
    out += *fragment;
  }
  return out;
}

// The clean-up has to come first, because the states have no handling for tabs, line breaks or
// surrounding blanks: a leading space would fail as a missing scheme.
std::expected<Url, std::string> parse_absolute_url(std::string_view input) { return Parser(preprocess(input)).run(); }

}  // namespace platform
