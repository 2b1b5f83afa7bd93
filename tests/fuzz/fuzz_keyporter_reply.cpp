// keyporter against a broker that the fuzzer writes: the token of the
// discovery file, held as the call's secret, and the broker's reply. The real
// tool table, broker client and request handling run against a stand-in on
// 127.0.0.1 named by a discovery file in a private directory.
//
// Input (see fuzz_support.h):
//   line 1  the discovery file's "token" (valid UTF-8)
//   line 2  the reply's HTTP status (200–599, else 200)
//   rest    the reply's body
//
// Checked: the call is answered with one text that does not print the token.
// The bound on the scrub's work is kept by the limits run_fuzzer.sh sets.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "aux_bins/keyporter/discovery.h"
#include "aux_bins/keyporter/tools.h"
#include "base/json_write.h"
#include "base/utf8.h"
#include "fuzz_support.h"
#include "loopback_http.h"

namespace {

testing_support::LoopbackHttp& broker() {
  static testing_support::LoopbackHttp peer;
  return peer;
}

const std::filesystem::path& discovery_file() {
  static const std::filesystem::path path = fuzz::private_directory() / keyporter::kDiscoveryFileName;
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("HOME", fuzz::private_directory().c_str(), 1);
  setenv(keyporter::kDiscoveryFileVariable, discovery_file().c_str(), 1);
  broker();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::PeerInput input = fuzz::split_peer_input(data, size);
  if (!base::is_valid_utf8(input.secret)) return -1;  // the discovery file is JSON
  const auto status = static_cast<int>(fuzz::number_or(input, 0, 200, 599, 200));

  const std::string token(input.secret);
  {
    std::ofstream file(discovery_file(), std::ios::binary | std::ios::trunc);
    file << base::to_compact_json({{"baseUrl", broker().base_url()}, {"token", token}});
    if (!file) fuzz::fail("the discovery file could not be written");
  }
  broker().clear();
  broker().reply("GET", "/inventory", {status, std::string(input.answer), {}, std::nullopt});

  const mcp::Server server{"halvora-agent-secret", keyporter::tools(), "unknown tool: "};
  const fuzz::CallAnswer answer = fuzz::call_tool(server, "list_halvora_secrets", {{"terminalId", "w1"}});
  fuzz::check_nothing_held_is_printed(answer.text, {token});
  return 0;
}
