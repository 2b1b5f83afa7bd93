#include "platform/graph_base_url.h"

#include <cstdlib>

namespace platform {
namespace {

std::string_view strip_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

// Only the text is folded to lower case, so the prefix must be given in lower case already.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The authority of an http:// URL must be exactly a loopback host with an
// optional numeric port: no user info, nothing that could hide another host.
bool is_loopback_authority(std::string_view rest) {
  // When nothing ends the authority the search gives npos, and substr takes the whole rest.
  std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with("[::1]")) {
    host = authority.substr(0, 5);
    port = authority.substr(5);
  } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon);
  }
  if (!port.empty()) {
    // The colon counts towards the size, so ":" alone is refused and five digits are the most that
    // fit.
    if (port.front() != ':' || port.size() < 2 || port.size() > 6) return false;
    for (char c : port.substr(1)) {
      if (c < '0' || c > '9') return false;
    }
  }
  // A copy is folded because the view's characters belong to the caller; the returned URL keeps
  // its case.
  std::string lowered(host);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered == "127.0.0.1" || lowered == "localhost" || lowered == "[::1]";
}

}  // namespace

std::expected<std::string, std::string> checked_graph_base_url(std::string_view value) {
  std::string_view base = strip_trailing_slashes(value);
  bool ok = false;
  if (starts_with_ci(base, "https://")) {
    std::string_view rest = base.substr(8);
    ok = !rest.empty() && rest.find_first_of(" \t\r\n@\\") == std::string_view::npos;
  } else if (starts_with_ci(base, "http://")) {
    std::string_view rest = base.substr(7);
    ok = rest.find_first_of(" \t\r\n@\\") == std::string_view::npos && is_loopback_authority(rest);
  }
  if (!ok) {
    return std::unexpected(std::string(kGraphBaseUrlVariable) +
                           " no es válida: debe ser una URL https:// (o http:// hacia 127.0.0.1, "
                           "localhost o [::1])");
  }
  return std::string(base);
}

std::expected<std::string, std::string> graph_api_base_url() {
  const char* value = std::getenv(kGraphBaseUrlVariable);
  // An unset or empty variable means the default, which is not run through the check.
  if (value == nullptr || value[0] == '\0') return std::string(kDefaultGraphBaseUrl);
  return checked_graph_base_url(value);
}

std::string web_base_url(const char* variable, const char* default_value) {
  const char* value = std::getenv(variable);
  // The default comes back as given, with any slashes it ends in.
  if (value == nullptr || value[0] == '\0') return default_value;
  return std::string(strip_trailing_slashes(value));
}

}  // namespace platform
