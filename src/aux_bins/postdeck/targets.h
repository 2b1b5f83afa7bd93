#pragma once
// The places postdeck can publish to: each Facebook Page of the user and,
// right after it, the Instagram Business account linked to it.
#include <expected>
#include <string>
#include <vector>

#include "meta_social_client.h"

namespace postdeck {

enum class Platform { Facebook, Instagram };

// "facebook" or "instagram"
const char* platform_word(Platform platform);

struct Target {
  std::string id;
  std::string label;
  std::string page_access_token;  // never printed
  Platform platform = Platform::Facebook;
};

// Built fresh on every call from one /me/accounts answer (no paging).
std::expected<std::vector<Target>, std::string> list_targets(MetaSocialApi& graph);

// "{label} ({platform})"
std::string target_title(const Target& target);

}  // namespace postdeck
