#pragma once
// The places postdeck can publish to: each Facebook Page of the user and,
// right after it, the Instagram Business account linked to it.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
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

// Graph paths for ids that Meta gave us: "/{id}" and "/{id}/{edge}" with the
// id as one path segment (platform::PathSegment), so a hostile id can neither
// reach another endpoint nor alter the query that carries the Page token.
// Nothing for "." and "..".
std::optional<GraphPath> object_path(std::string_view id);
// "/{id}/{edge}" of a target, or "Meta devolvió un id de destino inválido".
std::expected<GraphPath, std::string> target_path(const Target& target, GraphPath::Fixed edge);

// "{label} ({platform})"
std::string target_title(const Target& target);

}  // namespace postdeck
