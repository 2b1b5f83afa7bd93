#include "targets.h"

#include "graph_records.h"

namespace postdeck {

const char* platform_word(Platform platform) {
  return platform == Platform::Instagram ? "instagram" : "facebook";
}

std::string target_title(const Target& target) {
  return target.label + " (" + platform_word(target.platform) + ")";
}

std::expected<std::vector<Target>, std::string> list_targets(MetaSocialApi& graph) {
  auto answer = graph.request(HttpMethod::Get, "/me/accounts",
                              {{"fields", "id,name,access_token,instagram_business_account{id,username}"}});
  if (!answer) return std::unexpected(answer.error());
  auto accounts = decode_accounts_response(*answer);
  if (!accounts) return std::unexpected("respuesta inesperada al listar cuentas de Meta: " + accounts.error());

  std::vector<Target> targets;
  for (const PageEntry& page : accounts->data) {
    targets.push_back({page.id, page.name, page.access_token, Platform::Facebook});
    if (const auto& account = page.instagram_business_account) {
      std::string label = account->username ? "@" + *account->username : "Instagram · " + page.name;
      targets.push_back({account->id, std::move(label), page.access_token, Platform::Instagram});
    }
  }
  return targets;
}

}  // namespace postdeck
