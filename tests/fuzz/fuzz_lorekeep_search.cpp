// lorekeep's search_memory with a query the fuzzer writes, against a small
// database seeded once per process: a real SQLite file in a private
// directory holding kSeededMemories memories of one project, searched through
// the server's own tool table and request handling.
//
// Input: the query, byte for byte (valid UTF-8; the project is the seeded one).
//
// Checked: the call is answered with one text. The bound on what a query may
// make the index run is kept by the limits run_fuzzer.sh sets.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "aux_bins/lorekeep/tools.h"
#include "base/utf8.h"
#include "db/database.h"
#include "fuzz_support.h"

namespace {

constexpr int kSeededMemories = 300;
constexpr const char* kProject = "fuzz";

std::optional<mcp::Server> g_server;

// Ordinary notes: short words, "a" among them, digits, a few accents.
nlohmann::json seeded_memory(int n) {
  static constexpr const char* kWords[] = {"a",      "login", "loop",    "oauth", "callback", "fix",   "bug",
                                           "cache",  "été",   "token",   "retry", "query",    "index", "page",
                                           "budget", "año",   "release", "a1",    "build",    "test"};
  constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
  std::string content;
  for (int i = 0; i < 12; ++i) content += std::string(kWords[(n * 7 + i * 3) % kWordCount]) + " ";
  content += std::to_string(n);
  static constexpr const char* kTypes[] = {"bug", "fix", "decision", "note"};
  return {{"type", kTypes[n % 4]},
          {"title", "note " + std::to_string(n) + " " + kWords[n % kWordCount]},
          {"content", content},
          {"tags", {kWords[(n + 1) % kWordCount]}},
          {"projectId", kProject}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("HOME", fuzz::private_directory().c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  static auto database = db::Database::open(fuzz::private_directory() / "index.db");
  if (!database) fuzz::fail("the database could not be opened");
  g_server.emplace(mcp::Server{"halvora-memory", lorekeep::tools(*database), "unknown tool: "});
  for (int n = 0; n < kSeededMemories; ++n) {
    if (fuzz::call_tool(*g_server, "remember_memory", seeded_memory(n)).is_error) fuzz::fail("seeding failed");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  if (!base::is_valid_utf8(query)) return -1;  // arguments are JSON text
  fuzz::call_tool(*g_server, "search_memory", {{"query", query}, {"projectId", kProject}});
  return 0;
}
