/*
 * Joins the discovered base URL with a route and vets the parsed whole, not the text, so a refused
 * address never comes back as a Url.
 */
#include "aux_bins/keyporter/bridge_url.h"

namespace keyporter {

bool is_loopback_bridge(const platform::Url& url) {
  return url.scheme == "http" && url.host == "127.0.0.1" && url.port.has_value() && url.username.empty() &&
         url.password.empty() && !url.fragment.has_value();
}

std::expected<platform::Url, std::string> local_bridge_url(const Discovery& discovery, std::string_view path) {
  std::string_view base = discovery.base_url;
  while (base.ends_with('/')) base.remove_suffix(1);
  // A base ending in "4100//" and "/request" join as "4100/request".
  std::string text(base);
  text += path;
  auto url = platform::parse_absolute_url(text);
  if (!url) return url;
  if (!is_loopback_bridge(*url)) return std::unexpected(kNotLoopback);
  return url;
}

}  // namespace keyporter
