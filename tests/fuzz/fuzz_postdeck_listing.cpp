// postdeck's listing of Pages against a Graph peer that the fuzzer writes:
// the Meta user token the server starts with, and the answer to every
// `me/accounts` request with the Page tokens in it. The real client, tool
// table and request handling run against a stand-in on 127.0.0.1, so the
// answer is read, its Page tokens held and the listing scrubbed as in the
// program.
//
// Input (see fuzz_support.h):
//   line 1  META_USER_ACCESS_TOKEN (empty: none)
//   line 2  the answer's HTTP status (200–599, else 200), then how many
//           listings to run (1–kMostListings, else 1)
//   rest    the answer's body; each "{n}" in it reads as the number of the
//           listing in this process (1, 2, …), so that a short input plays a
//           peer that hands out fresh Page tokens on every listing, as a real
//           one may for the life of the process.
//
// Checked: every listing is answered with one text, and neither the user
// token (also trimmed of spaces and tabs, as Meta reads it) nor a Page token
// of a listing that succeeded is printed. The bounds on what the process
// holds and on the scrub's work are kept by the limits run_fuzzer.sh sets.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "aux_bins/postdeck/approval_store.h"
#include "aux_bins/postdeck/meta_social_client.h"
#include "aux_bins/postdeck/tools.h"
#include "base/json_read.h"
#include "base/utf8.h"
#include "fuzz_support.h"
#include "loopback_http.h"
#include "mcp/meta_token.h"
#include "platform/graph_api.h"

namespace {

constexpr std::uint64_t kMostListings = 4;

std::uint64_t g_listings = 0;  // listings run in this process

testing_support::LoopbackHttp& graph_peer() {
  static testing_support::LoopbackHttp peer;
  return peer;
}

std::string numbered(std::string_view answer, std::uint64_t listing) {
  const std::string number = std::to_string(listing);
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t mark = answer.find("{n}", at);
    out.append(answer.substr(at, mark - at));
    if (mark == std::string_view::npos) return out;
    out += number;
    at = mark + 3;
  }
}

// The Page tokens of a listing that postdeck read: every string
// "access_token" of an entry under "data".
void add_page_tokens(const std::string& body, std::vector<std::string>& held) {
  auto answer = base::parse_json(base::is_valid_utf8(body) ? body : base::utf8_lossy(body));
  if (!answer) return;
  const nlohmann::json* data = base::json_member(*answer, "data");
  if (data == nullptr || !data->is_array()) return;
  for (const auto& page : *data) {
    const nlohmann::json* token = base::json_member(page, "access_token");
    if (token != nullptr && token->is_string()) held.push_back(token->get<std::string>());
  }
}

std::string trimmed_of_spaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No token file, no data of the person's own: a private HOME.
  setenv("HOME", fuzz::private_directory().c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  setenv(platform::graph::kBaseUrlVariable, graph_peer().base_url().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::PeerInput input = fuzz::split_peer_input(data, size);
  // An environment variable ends at its first NUL.
  if (input.secret.find('\0') != std::string_view::npos) return -1;
  const auto status = static_cast<int>(fuzz::number_or(input, 0, 200, 599, 200));
  const std::uint64_t listings = fuzz::number_or(input, 1, 1, kMostListings, 1);

  if (input.secret.empty())
    unsetenv("META_USER_ACCESS_TOKEN");
  else
    setenv("META_USER_ACCESS_TOKEN", std::string(input.secret).c_str(), 1);
  // As main() starts: the token, the client, the store, the table.
  const std::optional<std::string> user_token = mcp::load_meta_user_token();
  postdeck::HttpMetaSocial graph(user_token);
  postdeck::ApprovalStore approvals;
  postdeck::Publishing publishing{graph, approvals};
  const mcp::Server server{"halvora-meta-social", postdeck::tools(publishing), "herramienta desconocida: "};

  const std::string path = "/" + std::string(platform::graph::kApiVersion) + "/me/accounts";
  for (std::uint64_t i = 0; i < listings; ++i) {
    const std::string body = numbered(input.answer, ++g_listings);
    graph_peer().clear();
    graph_peer().reply("GET", path, {status, body, {{"Content-Type", "application/json"}}, std::nullopt});
    const fuzz::CallAnswer answer = fuzz::call_tool(server, "meta_social_list_targets", nlohmann::json::object());

    std::vector<std::string> held;
    if (user_token) {
      held.push_back(*user_token);
      held.push_back(trimmed_of_spaces(*user_token));
    }
    if (!answer.is_error) add_page_tokens(body, held);
    fuzz::check_nothing_held_is_printed(answer.text, held);
  }
  return 0;
}
