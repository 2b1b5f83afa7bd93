#pragma once
#include <optional>
#include <string>

namespace mcp {

// The Meta user access token: $META_USER_ACCESS_TOKEN exactly as set when it
// is valid UTF-8 and not blank; otherwise the trimmed content of the
// application's "meta_user_token" file; otherwise nothing. Read once at start-up.
std::optional<std::string> load_meta_user_token();

}  // namespace mcp
