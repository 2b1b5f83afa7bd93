// Feeds arbitrary bytes as input lines through a server's real start-up,
// loop and dispatch, and checks that every output line is one compact JSON
// response. The server's own main() is compiled in as halvora_server_main.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "base/json_write.h"
#include "base/utf8.h"
#include "fuzz_support.h"

// The server's main(), renamed; the build says whether it takes parameters.
#if HALVORA_FUZZ_MAIN_TAKES_ARGS
int halvora_server_main(int argc, char** argv);
#else
int halvora_server_main();
#endif

namespace {

std::string g_program_name = HALVORA_FUZZ_SERVER;

void fail(const char* why, std::string_view line) {
  std::fprintf(stderr, "fuzz: %s: %.*s\n", why, static_cast<int>(std::min<std::size_t>(line.size(), 400)), line.data());
  std::abort();
}

// Every line must be exactly one compact JSON object that answers a request.
nlohmann::json check_output_line(std::string_view line) {
  auto parsed = base::parse_json_text(line);
  if (!parsed) fail("output line is not JSON", line);
  if (base::to_compact_json(*parsed) != line) fail("output line is not compact sorted JSON", line);
  const auto& msg = *parsed;
  if (!msg.is_object() || !msg.contains("id") || msg.value("jsonrpc", "") != "2.0")
    fail("output line is not a JSON-RPC response", line);
  if (msg.contains("result") == msg.contains("error")) fail("response needs exactly one of result/error", line);
  return msg["id"];
}

// The ids the loop must answer, in order: one per request that carries an id
// and one (null) per line that is not JSON; the first undecodable line ends
// the session. Mirrors the line rules: split at "\n", drop one "\r" before
// it, a last line without "\n" still counts.
std::vector<nlohmann::json> expected_ids(std::string_view input) {
  std::vector<nlohmann::json> ids;
  while (!input.empty()) {
    std::size_t nl = input.find('\n');
    std::string_view line = input.substr(0, nl);
    input = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!base::is_valid_utf8(line)) break;
    if (base::trim_unicode_white_space(line).empty()) continue;
    auto message = base::parse_json_text(line);
    if (!message)
      ids.emplace_back(nullptr);
    else if (message->is_object() && message->contains("id"))
      ids.push_back((*message)["id"]);
  }
  return ids;
}

// An anonymous file, gone once closed: the server's standard input or output for one run.
class ScratchFile {
 public:
  ScratchFile() : file_(std::tmpfile()) {
    if (file_ == nullptr) std::abort();
  }
  ~ScratchFile() { std::fclose(file_); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  int fd() const { return fileno(file_); }

 private:
  std::FILE* file_;
};

std::string read_all(int fd) {
  std::string out;
  lseek(fd, 0, SEEK_SET);
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A private HOME: lorekeep's database lives there; nothing else is touched.
  // In memory where possible: lorekeep opens and closes its database on every run.
  const std::filesystem::path& home = fuzz::private_directory();
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  // Meta servers talk to a closed loopback port; keyporter finds no broker.
  setenv("HALVORA_GRAPH_API_BASE_URL", "http://127.0.0.1:9", 1);
  setenv("HALVORA_AGENT_SECRET_BROKER_FILE", (home / "no-broker.json").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte chooses whether the Meta servers start with a token.
  if (size > 0 && (data[0] & 1))
    setenv("META_USER_ACCESS_TOKEN", "fuzz-token", 1);
  else
    unsetenv("META_USER_ACCESS_TOKEN");

  ScratchFile in_file;
  ScratchFile out_file;
  const int in = in_file.fd();
  const int out = out_file.fd();
  if (size > 0 && write(in, data, size) != static_cast<ssize_t>(size)) std::abort();
  lseek(in, 0, SEEK_SET);
  int saved_in = dup(0);
  int saved_out = dup(1);
  dup2(in, 0);
  dup2(out, 1);

#if HALVORA_FUZZ_MAIN_TAKES_ARGS
  char* argv[] = {g_program_name.data(), nullptr};
  int status = halvora_server_main(1, argv);
#else
  int status = halvora_server_main();
#endif

  dup2(saved_in, 0);
  dup2(saved_out, 1);
  close(saved_in);
  close(saved_out);
  if (status != 0) fail("server returned a failure status", "");

  std::string output = read_all(out);
  std::vector<nlohmann::json> expected = expected_ids(std::string_view(reinterpret_cast<const char*>(data), size));
  std::size_t start = 0;
  std::size_t answered = 0;
  while (start < output.size()) {
    std::size_t nl = output.find('\n', start);
    if (nl == std::string::npos) fail("output ends without a line break", output.substr(start));
    nlohmann::json id = check_output_line(std::string_view(output).substr(start, nl - start));
    if (answered >= expected.size()) fail("a response that answers no request", output.substr(start, nl - start));
    // Compared as text: 3 and 3.0 must not pass for each other.
    if (base::to_compact_json(id) != base::to_compact_json(expected[answered]))
      fail("a response out of order or with another id", output.substr(start, nl - start));
    ++answered;
    start = nl + 1;
  }
  if (answered != expected.size()) fail("a request went unanswered", "");
  return 0;
}
