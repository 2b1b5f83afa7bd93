/*
 * Turns one me/accounts answer into a flat list of places to post to, and builds the Graph paths
 * and titles for them. Ids pass through PathSegment::encode before they enter a path, and an id it
 * refuses ends as an empty result or an error text.
 */
#include "targets.h"

#include "base/text_or.h"
#include "graph_records.h"
#include "platform/path_segment.h"

namespace postdeck {

const char* platform_word(Platform platform) { return platform == Platform::Instagram ? "instagram" : "facebook"; }

std::optional<GraphPath> object_path(std::string_view id) {
  auto segment = platform::PathSegment::encode(id);
  if (!segment) return std::nullopt;
  return GraphPath(*segment);
}

std::expected<GraphPath, std::string> target_path(const Target& target, GraphPath::Fixed edge) {
  auto segment = platform::PathSegment::encode(target.id);
  if (!segment) return std::unexpected(std::string("Meta devolvió un id de destino inválido"));
  return GraphPath(*segment, edge);
}

std::string target_title(const Target& target) { return target.label + " (" + platform_word(target.platform) + ")"; }

std::expected<std::vector<Target>, std::string> list_targets(MetaSocialApi& graph) {
  auto answer = graph.request(Method::get, GraphPath("me/accounts"),
                              {{"fields", "id,name,access_token,instagram_business_account{id,username}"}});
  if (!answer) return std::unexpected(answer.error());
  // Runs before decoding, so the tokens are handed over even when the answer then fails to decode.
  remember_page_tokens(*answer);
  auto accounts = decode_accounts_response(*answer);
  if (!accounts) return std::unexpected("respuesta inesperada al listar cuentas de Meta: " + accounts.error());

  std::vector<Target> targets;
  for (const PageEntry& page : accounts->data) {
    targets.push_back({page.id, page.name, page.access_token, Platform::Facebook});
    if (const auto& account = page.instagram_business_account) {
      // A username "shop" gives "@shop"; without one, a Page named "Shop" gives "Instagram ·
      // Shop". The entry carries the Page's token, as the account has none of its own here.
      std::string label = account->username ? "@" + *account->username : "Instagram · " + page.name;
      targets.push_back({account->id, std::move(label), page.access_token, Platform::Instagram});
    }
  }
  return targets;
}

}  // namespace postdeck
