// The parser's own fault descriptions; serialisations are checked against
// Node in whatwg_url_differential_test.cpp.
#include <gtest/gtest.h>

#include "platform/whatwg_host.h"
#include "platform/whatwg_url.h"

namespace {

struct FaultCase {
  const char* input;
  const char* description;
};

TEST(WhatwgUrl, FaultDescriptions) {
  const FaultCase cases[] = {
      {"", "relative URL without a base"},
      {"/inventory", "relative URL without a base"},
      {"127.0.0.1:8080/x", "relative URL without a base"},
      {"http://", "empty host"},
      {"http://user@/x", "empty host"},
      {"http://:8080/", "empty host"},
      {"http://127.0.0.1:65536/", "invalid port number"},
      {"http://127.0.0.1:8080a/", "invalid port number"},
      {"http://127.0.0.1:99999999999999999999999/", "invalid port number"},
      {"http://127.0.0.256:1/", "invalid IPv4 address"},
      {"http://1.2.3.4.5/", "invalid IPv4 address"},
      {"http://[::1/", "invalid IPv6 address"},
      {"http://[1::2::3]/", "invalid IPv6 address"},
      {"http://a b/", "invalid domain character"},
      {"http://a%2Fb/", "invalid domain character"},
      {"foo://a<b/", "invalid domain character"},
      {"http://b\xc3\xbc"
       "cher.example/",
       "invalid international domain name"},
      {"http://xn--bcher-kva.example/", "invalid international domain name"},
  };
  for (const auto& c : cases) {
    auto url = platform::parse_absolute_url(c.input);
    ASSERT_FALSE(url.has_value()) << c.input;
    EXPECT_EQ(url.error(), c.description) << c.input;
  }
}

TEST(WhatwgUrl, ComponentsOfAnAcceptedBrokerUrl) {
  auto url = platform::parse_absolute_url("HTTP://0x7F.1:08080/bridge/./x/../request?terminalId=a+b%26c");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->host, "127.0.0.1");
  EXPECT_EQ(url->port, 8080);
  EXPECT_EQ(url->pathname(), "/bridge/request");
  EXPECT_EQ(url->query, "terminalId=a+b%26c");
  EXPECT_FALSE(url->fragment.has_value());
  EXPECT_EQ(url->href(), "http://127.0.0.1:8080/bridge/request?terminalId=a+b%26c");
}

TEST(WhatwgHost, Ipv6Serialisation) {
  const std::pair<const char*, const char*> cases[] = {
      {"0:0:0:0:0:0:0:1", "::1"}, {"1:0:0:2:0:0:0:3", "1:0:0:2::3"},     {"1:0:2:0:3:0:4:0", "1:0:2:0:3:0:4:0"},
      {"ABCD::", "abcd::"},       {"::ffff:127.0.0.1", "::ffff:7f00:1"},
  };
  for (const auto& [input, expected] : cases) {
    auto address = platform::parse_ipv6(input);
    ASSERT_TRUE(address.has_value()) << input;
    EXPECT_EQ(platform::serialize_ipv6(*address), expected);
  }
}

}  // namespace
