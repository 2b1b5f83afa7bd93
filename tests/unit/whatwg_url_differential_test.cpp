// Our URL layer against Node's WHATWG URL: for every base URL below, both
// must agree on whether it parses, on its serialisation (scheme, user info,
// host, port, path, query, fragment) and on whether the broker's loopback
// check accepts it. The one intended difference: hosts that are not plain
// ASCII, which we refuse where Node maps them through the IDNA tables.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "aux_bins/keyporter/bridge_url.h"
#include "base/json_read.h"
#include "base/json_write.h"
#include "platform/whatwg_url.h"

namespace {

struct Row {
  std::string input;
  bool non_ascii_host = false;  // we refuse; Node may accept
};

const std::vector<Row>& table() {
  static const std::vector<Row> rows = {
      // the broker's own shapes
      {"http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080/"},
      {"http://127.0.0.1:8080/bridge/request"},
      {"http://127.0.0.1:8080/inventory?terminalId=a+b%26c"},
      {"http://127.0.0.1:8080?x"},
      {"http://127.0.0.1:0/"},
      {"http://127.0.0.1:65535/"},
      // refused addresses
      {"http://localhost:8080/"},
      {"http://[::1]:8080/"},
      {"https://127.0.0.1:8443/"},
      {"http://127.0.0.1/"},
      {"http://127.0.0.1:80/"},
      {"http://127.0.0.1:/"},
      {"http://user@127.0.0.1:8080/"},
      {"http://user:pass@127.0.0.1:8080/"},
      {"http://:pass@127.0.0.1:8080/"},
      {"http://:@127.0.0.1:8080/"},
      {"http://@127.0.0.1:8080/"},
      {"http://a@b@127.0.0.1:8080/"},
      {"http://127.0.0.1:8080/#frag"},
      {"http://127.0.0.1:8080/#"},
      {"ftp://127.0.0.1:8080/"},
      {"ftp://127.0.0.1:21/"},
      {"ws://127.0.0.1:8080/"},
      {"http://0:8080/"},
      // smuggling attempts
      {"http://127.0.0.1:8080@evil.example:9090/"},
      {"http://evil.example#@127.0.0.1:8080/"},
      {"http://evil.example\\@127.0.0.1:8080/"},
      {"http://127.0.0.1:8080\\@evil.example/"},
      {"http://evil.example?@127.0.0.1:8080/"},
      {"http://127.0.0.1:8080:9090/"},
      {"http://127.0.0.1 :8080/"},
      {"http://127.0.0.1%2F:8080/"},
      {"http://127.0.0.1%00:8080/"},
      // clean-up before parsing
      {"HTTP://127.0.0.1:8080/"},
      {"  http://127.0.0.1:8080/  "},
      {"\x01http://127.0.0.1:8080/\x1f"},
      {"ht\ttp://127.0.0.1:80\n80/\r"},
      {"http:\\\\127.0.0.1:8080\\a\\b"},
      {"http:127.0.0.1:8080/"},
      {"http:/127.0.0.1:8080/"},
      {"http:///127.0.0.1:8080/"},
      // IPv4 number forms
      {"http://0x7f.0.0.1:8080/"},
      {"http://0177.0.0.1:8080/"},
      {"http://2130706433:8080/"},
      {"http://127.1:8080/"},
      {"http://127.0.1:8080/"},
      {"http://0x7f000001:8080/"},
      {"http://0X7f.0x0.0.01:8080/"},
      {"http://127.0.0.1.:8080/"},
      {"http://127.0.0.1..:8080/"},
      {"http://127.0.0.01:8080/"},
      {"http://127.0.0.08:8080/"},
      {"http://127.0.0.256:8080/"},
      {"http://127.0.0.1.5:8080/"},
      {"http://4294967295:1/"},
      {"http://4294967296:1/"},
      {"http://0x100000000/"},
      {"http://0x:1/"},
      {"http://foo.0x/"},
      {"http://foo.09/"},
      {"http://09.foo/"},
      {"http://127.0.0.%31:8080/"},
      {"http://%31%32%37.0.0.1:8080/"},
      {"http://EXAMPLE.com.:8080/"},
      // ports
      {"http://127.0.0.1:08080/"},
      {"http://127.0.0.1:0080/"},
      {"http://127.0.0.1:65536/"},
      {"http://127.0.0.1:99999999999999999999/"},
      {"http://127.0.0.1:8080a/"},
      // IPv6
      {"http://[::ffff:127.0.0.1]:8080/"},
      {"http://[0:0:0:0:0:0:0:1]:8080/"},
      {"http://[1:0:0:2:0:0:0:3]/"},
      {"http://[::1.2.3.4]:1/"},
      {"http://[::1:8080/"},
      {"http://[1:2:3:4:5:6:7:8:9]:1/"},
      {"http://[1::2::3]:1/"},
      {"http://[::1.2.3.04]/"},
      // paths, queries and fragments
      {"http://127.0.0.1:8080/a/../b/./c"},
      {"http://127.0.0.1:8080/%2e%2E/x/%2e"},
      {"http://127.0.0.1:8080/a/.."},
      {"http://127.0.0.1:8080/a b?c d#e f"},
      {"http://127.0.0.1:8080/?q='\"<>`"},
      {"http://127.0.0.1:8080/p{}`^|[]?x{}^|"},
      {"http://127.0.0.1:8080/\xc3\xa9?\xc3\xbc=1"},
      {"http://127.0.0.1:8080/%zz%?%zz"},
      {"http://127.0.0.1:8080/x?y#z?#"},
      {"http://127.0.0.1:8080/x/..//y/.%2E/%2e./z"},
      {"http://127.0.0.1:8080/a/%2e%2e/%2E"},
      {std::string("http://127.0.0.1:8080/\0x", 24)},
      {"http://127.0.0.1:8080/\xe3\x80\x80?\xe3\x80\x80#"},
      {"http://127.0.0.1:8080/?%"},
      {"http://user:p@ss@127.0.0.1:8080/"},
      {"http://u%40:x@127.0.0.1:8080/"},
      {"http://a:b@c:d@127.0.0.1:1/"},
      {"http://127.0.0.1:8080\t/"},
      {"http://0x7f.0x00.0x00.0x01:8080/"},
      {"http://0x0000007f.1:8080/"},
      {"http://127.0.0.0x1:8080/"},
      {"http://00000000000000000000177.0.0.1:8080/"},
      {"http://a.b.c.d.e.127.0.0.1:1/"},
      {"http://0..0x300/"},
      {"http://999999999999:1/"},
      {"http://1e3:1/"},
      {"http://Ex%41mple.com:8080/"},
      {"http://[::]:8080"},
      {"http://[::127.0.0.1]:1/"},
      {"http://[0::0:0:1]:8080"},
      {"http://[::1%25eth0]:1/"},
      {"ws://127.0.0.1:80/"},
      {"WSS://x:443"},
      {"sc://\xc3\xb1:1/"},
      {"sc://@/"},
      {"sc:\\x"},
      // other schemes and no scheme
      {"file:///etc/passwd"},
      {"file://localhost/x"},
      {"file://127.0.0.1/x"},
      {"file:///C|/x/../.."},
      {"mailto:x@127.0.0.1"},
      {"foo://127.0.0.1:8080/"},
      {"foo://a b/"},
      {"foo:/.//p"},
      {"javascript:alert(1)"},
      {"127.0.0.1:8080/x"},
      {"localhost:8080/x"},
      {"//127.0.0.1:8080/"},
      {"/inventory"},
      {""},
      {"http://"},
      {"http://user@/"},
      {"http:"},
      // hosts that are not plain ASCII
      {"http://\xef\xbc\x91\xef\xbc\x92\xef\xbc\x97.\xef\xbc\x90.\xef\xbc\x90.\xef\xbc\x91:8080/", true},
      {"http://\xc2\xad"
       "127.0.0.1:8080/",
       true},
      {"http://ex%C3%A4mple:8080/", true},
      {"http://xn--nxasmq6b:8080/", true},
  };
  return rows;
}

// Node's verdict per row, one JSON object per line.
constexpr const char* kNodeScript = R"JS(
const fs = require("fs");
const lines = fs.readFileSync(process.argv[2], "utf8").split("\n").filter((l) => l.length > 0);
for (const line of lines) {
  const input = JSON.parse(line);
  let out;
  try {
    const u = new URL(input);
    const accept = u.protocol === "http:" && u.hostname === "127.0.0.1" && u.port !== "" &&
      u.username === "" && u.password === "" && !u.href.includes("#");
    out = { ok: true, href: u.href, hostname: u.hostname, port: u.port, pathname: u.pathname, accept };
  } catch (e) {
    out = { ok: false };
  }
  console.log(JSON.stringify(out));
}
)JS";

bool node_available() { return std::system("command -v node >/dev/null 2>&1") == 0; }

std::string temp_file(const std::string& content) {
  char name[] = "/tmp/whatwg-url-XXXXXX";
  int fd = ::mkstemp(name);
  EXPECT_GE(fd, 0);
  ::close(fd);
  std::ofstream(name, std::ios::binary) << content;
  return name;
}

std::vector<nlohmann::json> node_verdicts() {
  std::string table_text;
  for (const auto& row : table()) table_text += base::to_compact_json(nlohmann::json(row.input)) + "\n";
  std::string table_path = temp_file(table_text);
  std::string script_path = temp_file(kNodeScript);
  std::vector<nlohmann::json> verdicts;
  std::string command = "node " + script_path + " " + table_path;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::string output;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
    ::pclose(pipe);
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
      auto verdict = base::parse_json(std::string_view(output).substr(start, end - start));
      if (verdict) verdicts.push_back(std::move(*verdict));
    }
  }
  std::remove(table_path.c_str());
  std::remove(script_path.c_str());
  return verdicts;
}

std::string str(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

TEST(WhatwgUrlDifferential, AgreesWithNode) {
  if (!node_available()) GTEST_SKIP() << "node is not installed";
  ASSERT_GE(table().size(), 60U);
  auto verdicts = node_verdicts();
  ASSERT_EQ(verdicts.size(), table().size());
  for (std::size_t i = 0; i < table().size(); ++i) {
    const Row& row = table()[i];
    const nlohmann::json& node = verdicts[i];
    SCOPED_TRACE("input: " + base::to_compact_json(nlohmann::json(row.input)));
    auto ours = platform::parse_absolute_url(row.input);
    bool our_accept = ours && keyporter::is_loopback_bridge(*ours);
    if (row.non_ascii_host) {
      EXPECT_FALSE(ours.has_value());
      continue;
    }
    ASSERT_EQ(ours.has_value(), node.value("ok", false));
    EXPECT_EQ(our_accept, node.value("accept", false));
    if (!ours) continue;
    EXPECT_EQ(ours->href(), str(node, "href"));
    EXPECT_EQ(ours->host.value_or(""), str(node, "hostname"));
    EXPECT_EQ(ours->port ? std::to_string(*ours->port) : std::string(), str(node, "port"));
    EXPECT_EQ(ours->pathname(), str(node, "pathname"));
  }
}

}  // namespace
