// A tiny driver of the spendwatch Graph client for end-to-end tests: it makes
// one call against the configured base URL with the token the server would
// use and prints "ok {json}" or "error {text}" on one line.
//
//   spendwatch_graph_probe request GET /me/adaccounts fields=id,name
//   spendwatch_graph_probe snapshot 42
//   spendwatch_graph_probe insights 42 2024-01-01 2024-01-31 daily|total
//   spendwatch_graph_probe currency act_1
#include <iostream>
#include <string>
#include <vector>

#include "aux_bins/spendwatch/meta_ads_client.h"
#include "base/json_write.h"
#include "mcp/meta_token.h"
#include "mcp/secrets.h"

namespace {

// What the probe prints leaves the process as a server's tool result does:
// through the scrub of the secrets the client holds.
void print(const spendwatch::GraphResult& result) {
  if (result) {
    std::cout << mcp::scrub_secrets("ok " + base::to_compact_json(*result)) << "\n";
  } else {
    std::cout << mcp::scrub_secrets("error " + result.error()) << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return 2;
  spendwatch::HttpMetaAds meta(mcp::load_meta_user_token());
  const std::string& command = args[0];
  if (command == "request" && args.size() >= 3) {
    spendwatch::GraphParams params;
    for (std::size_t i = 3; i < args.size(); ++i) {
      auto eq = args[i].find('=');
      params.emplace_back(args[i].substr(0, eq), eq == std::string::npos ? "" : args[i].substr(eq + 1));
    }
    print(meta.request(args[1], args[2], params));
  } else if (command == "snapshot" && args.size() == 2) {
    print(spendwatch::fetch_campaign_snapshot(meta, args[1]));
  } else if (command == "insights" && args.size() == 5) {
    print(spendwatch::fetch_insights_period(meta, args[1], args[2], args[3], args[4] == "daily"));
  } else if (command == "currency" && args.size() == 2) {
    auto currency = spendwatch::account_currency(meta, args[1]);
    print(currency ? spendwatch::GraphResult(nlohmann::json(*currency)) : std::unexpected(currency.error()));
  } else {
    return 2;
  }
  return 0;
}
