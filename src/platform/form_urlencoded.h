#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded byte serializer: ASCII letters, digits
// and "*-._" kept, space as "+", every other byte as "%XX" (upper case).
std::string form_urlencode(std::string_view bytes);

// "name=value&name=value" in list order, both sides encoded.
std::string form_urlencode_pairs(const QueryPairs& pairs);

}  // namespace platform
