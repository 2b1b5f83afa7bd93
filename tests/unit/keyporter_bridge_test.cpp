// The bridge client's pure parts: joining and checking the broker URL,
// reading the discovery JSON and judging a broker reply.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "aux_bins/keyporter/bridge_client.h"
#include "aux_bins/keyporter/bridge_url.h"
#include "aux_bins/keyporter/discovery.h"
#include "base/json_write.h"

namespace {

struct UrlCase {
  const char* base_url;
  const char* path;
  const char* expected;  // href of the accepted URL, or the error
};

TEST(LocalBridgeUrl, JoinsAndChecks) {
  const UrlCase cases[] = {
      {"http://127.0.0.1:4100", "/approval-request", "http://127.0.0.1:4100/approval-request"},
      {"http://127.0.0.1:4100/", "/approval-request", "http://127.0.0.1:4100/approval-request"},
      {"http://127.0.0.1:4100///", "/approval-request", "http://127.0.0.1:4100/approval-request"},
      {"http://127.0.0.1:4100/bridge/", "/request", "http://127.0.0.1:4100/bridge/request"},
      {"http://127.0.0.1:4100", "/inventory?terminalId=a+b%26c", "http://127.0.0.1:4100/inventory?terminalId=a+b%26c"},
      // what was checked is what gets connected to
      {"http://0x7f.1:04100/x/..", "/request", "http://127.0.0.1:4100/request"},
      {"http://localhost:4100", "/request", "Halvora app bridge is not loopback"},
      {"http://[::1]:4100", "/request", "Halvora app bridge is not loopback"},
      {"https://127.0.0.1:4100", "/request", "Halvora app bridge is not loopback"},
      {"http://127.0.0.1", "/request", "Halvora app bridge is not loopback"},
      {"http://127.0.0.1:80", "/request", "Halvora app bridge is not loopback"},
      {"http://user@127.0.0.1:4100", "/request", "Halvora app bridge is not loopback"},
      {"http://:secret@127.0.0.1:4100", "/request", "Halvora app bridge is not loopback"},
      {"http://127.0.0.1:4100#", "/request", "Halvora app bridge is not loopback"},
      {"http://127.0.0.1:4100@evil.example:4100", "/request", "Halvora app bridge is not loopback"},
      {"127.0.0.1:4100", "/request", "relative URL without a base"},
      {"", "/request", "relative URL without a base"},
      {"///", "/request", "relative URL without a base"},
      {"http://127.0.0.1:99999", "/request", "invalid port number"},
  };
  for (const auto& c : cases) {
    auto url = keyporter::local_bridge_url({c.base_url, "token"}, c.path);
    EXPECT_EQ(url ? url->href() : url.error(), c.expected) << c.base_url << " + " << c.path;
  }
}

struct DiscoveryCase {
  const char* json;
  const char* expected;  // "baseUrl|token", or the error
};

TEST(Discovery, ReadsBothStringMembers) {
  const DiscoveryCase cases[] = {
      {R"({"baseUrl":"http://127.0.0.1:1","token":"t","pid":7})", "http://127.0.0.1:1|t"},
      {R"({"token":"t"})", "missing field `baseUrl`"},
      {R"({"baseUrl":"u"})", "missing field `token`"},
      {R"({"baseUrl":"u","token":12345})", "invalid type: integer, expected a string for field `token`"},
      {R"({"baseUrl":null,"token":"t"})", "invalid type: null, expected a string for field `baseUrl`"},
      {R"(["u","t"])", "invalid type: sequence, expected struct Discovery"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"baseUrl\":\"u\",", "EOF while parsing a value at line 1 column 15"},
      {"{\"baseUrl\":\"\xff\",\"token\":\"t\"}", "invalid UTF-8 in discovery file"},
  };
  for (const auto& c : cases) {
    auto discovery = keyporter::parse_discovery(c.json);
    EXPECT_EQ(discovery ? discovery->base_url + "|" + discovery->token : discovery.error(), c.expected) << c.json;
  }
}

struct ReplyCase {
  long status;
  const char* body;
  const char* expected;  // compact answer, or "error: " and the error
};

TEST(BrokerAnswer, StatusAndBody) {
  const ReplyCase cases[] = {
      {200, R"({"z":1,"a":{"y":true,"b":null}})", R"({"a":{"b":null,"y":true},"z":1})"},
      {200, "[]", "[]"},
      {299, " 1.5 ", "1.5"},
      {201, R"({"error":"looks like a refusal"})", R"({"error":"looks like a refusal"})"},
      {403, R"({"error":"not authorized"})", "error: not authorized"},
      {500, R"({"error":{"message":"x"}})", "error: Halvora broker rejected request"},
      {500, "[]", "error: Halvora broker rejected request"},
      {302, R"({"location":"http://elsewhere"})", "error: Halvora broker rejected request"},
      {404, "<html>not found</html>", "error: error decoding response body: expected value at line 1 column 1"},
      {204, "", "error: error decoding response body: EOF while parsing a value at line 1 column 0"},
      {200, "{\"a\":1} x", "error: error decoding response body: trailing characters at line 1 column 9"},
      {200, "\"\xff\"", "error: error decoding response body: invalid UTF-8"},
  };
  for (const auto& c : cases) {
    auto answer = keyporter::broker_answer({c.status, c.body});
    EXPECT_EQ(answer ? base::to_compact_json(*answer) : "error: " + answer.error(), c.expected)
        << c.status << " " << c.body;
  }
}

}  // namespace
