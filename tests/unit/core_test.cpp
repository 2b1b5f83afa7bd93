#include <time.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/diag_log.h"
#include "base/json_read.h"
#include "base/json_write.h"
#include "base/utf8.h"
#include "json_text.h"
#include "loopback_http.h"
#include "mcp/app_data_dir.h"
#include "mcp/arguments.h"
#include "mcp/diagnostics.h"
#include "mcp/meta_token.h"
#include "mcp/secrets.h"
#include "mcp/server.h"
#include "mcp/tool_row.h"
#include "platform/form_urlencoded.h"
#include "platform/graph_api.h"
#include "platform/http_client.h"
#include "platform/path_segment.h"
#include "scoped_env.h"
#include "standard_error.h"

namespace {

struct ParseCase {
  const char* input;
  const char* expected;  // compact output, or the error description
};

TEST(JsonLineParser, ValuesAndFaults) {
  const ParseCase cases[] = {
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {"1.5", "1.5"},
      {"3", "3"},
      {"-0", "-0.0"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},
      {"1e2", "100.0"},
      // Fractions print their shortest round-trip digits, plain up to 16
      // integer digits and from 0.0001 on, otherwise as d.ddde±x.
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"1e15", "1000000000000000.0"},
      {"1e16", "1e16"},
      {"1.5e300", "1.5e300"},
      {"1e23", "1e23"},
      {"1e-5", "0.00001"},
      {"0.000001234", "1.234e-6"},
      {"-2.5e-10", "-2.5e-10"},
      {"123.456", "123.456"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"("\u00e9\ud83d\ude00")", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
      {R"("\u12g4")", "invalid escape at line 1 column 7"},
      {"{\"a\":1}\n{", "trailing characters at line 2 column 1"},
  };
  for (const auto& c : cases) {
    auto parsed = base::parse_json_text(c.input);
    std::string got = parsed ? base::to_compact_json(*parsed) : parsed.error().describe();
    EXPECT_EQ(got, c.expected) << "input: " << c.input;
  }
}

// `count` copies of `item` in a list, as compact text.
std::string list_of(const std::string& item, std::size_t count) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + item;
  return text + "]";
}

// The value a document builds may hold ten times its text plus 2 MiB. Large
// documents of ordinary shape read, to the byte; a document of the same size
// shaped to cost more than that is refused with a position inside it.
TEST(JsonLineParser, MemoryBudget) {
  const std::string row =
      R"({"actions":[{"action_type":"purchase","value":"3"}],"clicks":"12","date_start":"2024-01-01",)"
      R"("date_stop":"2024-01-01","id":"120200000000001","impressions":"1234","spend":"12.34"})";
  std::string numbered = "{";
  for (int i = 0; numbered.size() < (4u << 20); ++i) numbered += (i ? ",\"" : "\"") + std::to_string(i) + "\":1";
  numbered += "}";
  const std::string ordinary[] = {
      R"({"data":)" + list_of(row, 30000) + R"(,"paging":{"cursors":{"after":"QVFI"}}})",  // ~6 MiB of Graph rows
      R"({"id":1,"method":"ping","pad":")" + std::string(8u << 20, 'a') + R"("})",
      list_of("1234567", 600000),
      numbered,              // sorted as the writer sorts: not byte-identical, so compared as a value below
      list_of("{}", 20000),  // small documents read whatever their shape
  };
  for (const std::string& text : ordinary) {
    auto parsed = base::parse_json_text(text);
    ASSERT_TRUE(parsed) << parsed.error().describe();
    if (&text == &ordinary[3]) {
      EXPECT_EQ(parsed->size(), testing_support::json_from(text).size());
    } else {
      EXPECT_EQ(base::to_compact_json(*parsed), text);
    }
  }

  const std::string shaped[] = {list_of("{}", 700000), list_of("[]", 700000), list_of("0", 1000000),
                                list_of("\"\"", 700000), list_of("{\"a\":0}", 400000)};
  for (const std::string& text : shaped) {
    auto parsed = base::parse_json_text(text);
    ASSERT_FALSE(parsed) << text.size();
    EXPECT_EQ(parsed.error().reason, "document too large to hold");
    EXPECT_EQ(parsed.error().line, 1u);
    EXPECT_GT(parsed.error().column, 1u);
    EXPECT_LT(parsed.error().column, text.size());
  }

  // An explicit budget: the fault points just past the value that passed it.
  auto refused = base::parse_json_text("[1,\n\"" + std::string(100, 'x') + "\"]", 256);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().describe(), "document too large to hold at line 2 column 102");
  EXPECT_TRUE(base::parse_json_text("[1,\n\"" + std::string(100, 'x') + "\"]", 4096));
}

// What the typed views see of parsed values: the kind word, the description
// that quotes the value, and which values count as text, list, true or a
// non-negative integer.
TEST(JsonRead, TypedViewsOfParsedValues) {
  struct ViewCase {
    const char* input;
    const char* kind;
    const char* description;
    bool text, list, is_true, is_unsigned;
  };
  const ViewCase cases[] = {
      {"null", "null", "null", false, false, false, false},
      {"true", "boolean", "boolean `true`", false, false, true, false},
      {"false", "boolean", "boolean `false`", false, false, false, false},
      {"5", "integer", "integer `5`", false, false, false, true},
      {"-5", "integer", "integer `-5`", false, false, false, false},
      {"1.5", "floating point", "floating point `1.5`", false, false, false, false},
      {R"("a\n\"")", "string", R"(string "a\n\"")", true, false, false, false},
      {R"([1,"x"])", "sequence", "sequence", false, true, false, false},
      {"{}", "map", "map", false, false, false, false},
  };
  for (const auto& c : cases) {
    auto value = base::parse_json(c.input);
    ASSERT_TRUE(value) << c.input;
    EXPECT_EQ(base::json_kind(*value), c.kind) << c.input;
    EXPECT_EQ(base::describe_json_value(*value), c.description) << c.input;
    EXPECT_EQ(base::json_text(*value) != nullptr, c.text) << c.input;
    EXPECT_EQ(base::json_is_list(*value), c.list) << c.input;
    EXPECT_EQ(base::json_is_true(*value), c.is_true) << c.input;
    EXPECT_EQ(base::json_unsigned(*value).has_value(), c.is_unsigned) << c.input;
  }
  auto list = base::parse_json(R"({"a":[1,"x"],"b":"y"})");
  ASSERT_TRUE(list);
  auto items = base::json_items(*base::json_member(*list, "a"));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(*base::json_text(*items[1]), "x");
  EXPECT_TRUE(base::json_items(*base::json_member(*list, "b")).empty());
  EXPECT_EQ(base::json_member(*base::json_member(*list, "b"), "a"), nullptr);
}

TEST(JsonWrite, InvalidUtf8IsReplacedAndControlsEscaped) {
  nlohmann::json value = std::string(
      "a\xFF"
      "b\x01\x1f\x7f\xC3\xA9");
  EXPECT_EQ(base::to_compact_json(value),
            "\"a\xEF\xBF\xBD"
            "b\\u0001\\u001f\x7f\xC3\xA9\"");
}

TEST(Utf8, LossyConversionAndWhiteSpace) {
  EXPECT_EQ(base::utf8_lossy("ok\xC3\xA9"), "ok\xC3\xA9");
  EXPECT_EQ(base::utf8_lossy("a\xFF\xFE"
                             "b"),
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(base::utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");  // one maximal truncated sequence
  EXPECT_EQ(base::utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogates
  EXPECT_FALSE(base::is_valid_utf8("\xC0\x80"));
  EXPECT_EQ(base::trim_unicode_white_space("\xE3\x80\x80 \t x y\n\xC2\x85"), "x y");
  EXPECT_EQ(base::trim_unicode_white_space("\xC2\xA0\xE2\x80\xA8"), "");
}

using testing_support::ScopedEnv;

#if defined(__APPLE__)
// The per-user data directory on macOS; XDG_DATA_HOME means nothing there.
constexpr const char* kUserDataDir = "/Library/Application Support";
#else
constexpr const char* kUserDataDir = "/.local/share";
#endif

TEST(AppDataDir, FromHome) {
  ScopedEnv home("HOME", "/tmp/some-home");
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(mcp::app_data_dir()->string(), std::string("/tmp/some-home") + kUserDataDir + "/com.halvora.desktop");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative/dir");
    EXPECT_EQ(mcp::app_data_dir()->string(), std::string("/tmp/some-home") + kUserDataDir + "/com.halvora.desktop");
  }
  {
    ScopedEnv empty_home("HOME", "");
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    auto dir = mcp::app_data_dir();  // from the password database
    ASSERT_TRUE(dir.has_value());
    EXPECT_NE(dir->string().find(std::string(kUserDataDir) + "/com.halvora.desktop"), std::string::npos);
  }
}

TEST(AppDataDir, XdgDataHome) {
  ScopedEnv home("HOME", "/tmp/some-home");
  ScopedEnv xdg("XDG_DATA_HOME", "/data");
#if defined(__APPLE__)
  EXPECT_EQ(mcp::app_data_dir()->string(), "/tmp/some-home/Library/Application Support/com.halvora.desktop");
#else
  EXPECT_EQ(mcp::app_data_dir()->string(), "/data/com.halvora.desktop");
#endif
}

TEST(MetaToken, EnvironmentThenFile) {
  auto home = std::filesystem::temp_directory_path() / "halvora-token-test";
  auto app = home / (kUserDataDir + 1) / "com.halvora.desktop";
  std::filesystem::create_directories(app);
  ScopedEnv home_env("HOME", home.c_str());
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  auto write_file = [&](const std::string& content) {
    std::ofstream(app / "meta_user_token", std::ios::binary) << content;
  };
  struct Case {
    const char* env;
    const char* file;  // nullptr: no file
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"from-env", "from-file\n", "from-env"},
      {" spaced ", nullptr, " spaced "},
      {" \t ", "from-file\n", "from-file"},
      {"bad\xFFutf8", "from-file\n", "from-file"},  // not valid Unicode: the file decides
      {nullptr, "\n\n  tok en \r\n\n", "tok en"},
      {nullptr, "   \n\t", std::nullopt},
      {nullptr, "", std::nullopt},
      {nullptr, nullptr, std::nullopt},
      {nullptr, "bad\xFFutf8", std::nullopt},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(app / "meta_user_token");
    if (c.file) write_file(c.file);
    ScopedEnv token("META_USER_ACCESS_TOKEN", c.env);
    EXPECT_EQ(mcp::load_meta_user_token(), c.expected) << (c.env ? c.env : "(unset)");
  }
  std::filesystem::remove_all(home);
}

TEST(ScrubSecrets, EveryWrittenFormAndNothingElse) {
  const std::vector<std::string> secrets = {"my tok/en\"1", "my tok/en\"1-page", "short"};
  const std::pair<const char*, const char*> cases[] = {
      {"a my tok/en\"1 b", "a *** b"},
      {"my+tok%2Fen%221", "***"},                    // form encoding, upper-case hex
      {"my%20tok%2fen%221", "***"},                  // %20 and lower-case hex
      {"%6D%79%20%74%6F%6B%2F%65%6E%22%31", "***"},  // every byte encoded
      {"my tok\\/en\\\"1", "***"},                   // JSON escapes, \/ included
      {"\\u006dy tok/en\\u00221", "***"},            // \u00XX escapes
      {"my tok/en\"1-page!", "***!"},                // the longer secret is hidden whole
      {"my tok/en\"2", "my tok/en\"2"},              // a near miss stays
      {"my tok/en%2", "my tok/en%2"},                // a cut-off escape stays
      {"short and short", "short and short"},        // under 8 bytes: exempt
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(mcp::scrub_secrets(text, secrets), expected) << text;
  // Nothing held, or nothing long enough: the text as it is.
  EXPECT_EQ(mcp::scrub_secrets("a my tok/en\"1 b", {}), "a my tok/en\"1 b");
  EXPECT_EQ(mcp::scrub_secrets("short and short", {"short"}), "short and short");
}

// Secrets whose own bytes are escape characters: each of their forms is
// found although a "\", "%" or "+" in the text may be a byte of the secret or
// the start of an escape.
TEST(ScrubSecrets, SecretsHoldingEscapeBytes) {
  const std::vector<std::string> secrets = {"Zq7|\"to/k\\en|5531-abcdef", "p+q%41 r/s\"t"};
  const std::pair<const char*, const char*> cases[] = {
      {R"(Zq7|"to/k\en|5531-abcdef)", "***"},
      {R"(Zq7|\"to/k\\en|5531-abcdef)", "***"},                                           // JSON-escaped
      {R"(Zq7|\"to\/k\\en|5531-abcdef)", "***"},                                          // with \/
      {R"(Zq7|\u0022to/k\u005Cen|5531-abcdef)", "***"},                                   // \u00XX
      {R"(Zq7%7C%22to%2Fk%5Cen%7C5531-abcdef)", "***"},                                   // percent, upper-case hex
      {R"(Zq7%7c%22to%2fk%5cen%7c5531-abcdef)", "***"},                                   // percent, lower-case hex
      {R"(string "Zq7|\"to/k\\en|5531-abcdef", expected)", R"(string "***", expected)"},  // a decode error
      {R"({"echo":"Zq7|\"to/k\\en|5531-abcdef"})", R"({"echo":"***"})"},                  // a broker reply
      {R"(\\Zq7|\"to/k\\en|5531-abcdef)", R"(\\***)"},                                    // after an escaped backslash
      {R"(Zq7|\"to/k\\en|5531-abcdeX)", R"(Zq7|\"to/k\\en|5531-abcdeX)"},                 // a near miss stays
      {R"(p+q%41 r/s"t)", "***"},
      {R"(p%2Bq%2541+r%2Fs%22t)", "***"},      // form-encoded: "+" for the space
      {R"(p%2bq%2541%20r%2fs%22t)", "***"},    // "%20" for the space
      {R"(p+q%41 r\/s\"t)", "***"},            // JSON-escaped: "+" and "%" stay
      {R"(p+q%41+r/s"t)", "***"},              // mixed: one "+" raw, one a space
      {R"(p q%41 r/s"t)", R"(p q%41 r/s"t)"},  // a space is no "+"
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(mcp::scrub_secrets(text, secrets), expected) << text;
}

// Overlapping occurrences of different secrets are hidden as one: a peer
// that makes up a Page token ending in the first bytes of the user token
// must not get the rest of the user token printed. Occurrences that only
// touch stay apart, as they always were.
TEST(ScrubSecrets, OverlappingOccurrencesAreHiddenTogether) {
  const std::string user = "EAAUserToken7Qz41xW";
  const std::vector<std::string> secrets = {user, "hostile-EAA", "41xW-tail-page", "Token7Qz"};
  const std::pair<std::string, std::string> cases[] = {
      {"echo: hostile-" + user + "!", "echo: ***!"},          // starts inside the other
      {"echo: " + user + "-tail-page!", "echo: ***!"},        // runs on past its end
      {"echo: hostile-" + user + "-tail-page", "echo: ***"},  // a chain of three
      {"echo: hostile%2DEAAUserToken7Qz41xW", "echo: ***"},   // through an escape
      {"(" + user + user + ")", "(******)"},                  // touching: apart
      {"(hostile-EAA" + user + ")", "(******)"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(mcp::scrub_secrets(text, secrets), expected) << text;
}

// Tokens of the same shape as Meta's: a shared prefix and 60 letters and digits.
std::vector<std::string> made_up_tokens(std::size_t count, std::uint64_t seed) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < count; ++i) {
    std::string token = "EAAG";
    for (int k = 0; k < 60; ++k) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      token += kAlphabet[(seed >> 33) % (sizeof kAlphabet - 1)];
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The least CPU time of this thread over a few scrubs of `text` (the least is
// the one a busy machine disturbed least).
double least_scrub_seconds(const std::string& text, const std::string& expected) {
  double least = 1e9;
  for (int i = 0; i < 7; ++i) {
    const double begin = thread_cpu_seconds();
    const std::string out = mcp::scrub_secrets(text);
    least = std::min(least, thread_cpu_seconds() - begin);
    EXPECT_EQ(out, expected);
  }
  return least;
}

// A text costs what its length costs, however many secrets the process holds:
// ten times the secrets must not make the same scrub ten times slower.
TEST(ScrubSecrets, CostDoesNotGrowWithTheSecretsHeld) {
  const auto tokens = made_up_tokens(20000, 7);
  std::string text;
  std::string expected;
  for (int line = 0; line < 2000; ++line) {
    const std::string plain = "- facebook \xC2\xB7 P\xC3\xA1gina " + std::to_string(line) + " (id 10" +
                              std::to_string(line * 7919) + ") EAAG%2B\\u0041 caf\\u00e9\n";
    text += plain;
    expected += plain;
  }
  text += "echo: " + tokens[5] + " and " + tokens[19999] + "\n";
  expected += "echo: *** and " + tokens[19999] + "\n";

  for (std::size_t i = 0; i < 2000; ++i) mcp::remember_secret(tokens[i]);
  mcp::scrub_secrets("warm");  // whatever is built once per change of the set
  const double with_2000 = least_scrub_seconds(text, expected);

  for (std::size_t i = 2000; i < tokens.size(); ++i) mcp::remember_secret(tokens[i]);
  mcp::scrub_secrets("warm");
  expected.replace(expected.rfind(tokens[19999]), tokens[19999].size(), "***");
  const double with_20000 = least_scrub_seconds(text, expected);

  EXPECT_LT(with_20000, 3 * with_2000) << with_2000 << " s with 2 000 secrets, " << with_20000 << " s with 20 000";
}

TEST(DiagLog, OneLinePerEventWhateverTheValues) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain/path-1.2", "plain/path-1.2"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"a=b", "\"a=b\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {"line\nbreak\r\ttab", "\"line\\nbreak\\r\\ttab\""},
      {"café·", "café·"},  // UTF-8 as it is
  };
  for (const auto& [value, expected] : cases) {
    const base::diag::Field fields[] = {{"k", value}};
    EXPECT_EQ(base::diag::format_line("prog", "event", fields), std::string("prog: event k=") + expected + "\n")
        << value;
  }
  const base::diag::Field controls[] = {{"k", std::string("bell\x07 del\x7f\0", 11)}, {"n", 42}, {"ok", true}};
  EXPECT_EQ(base::diag::format_line("p", "e", controls), "p: e k=\"bell\\x07 del\\x7f\\x00\" n=42 ok=yes\n");
  EXPECT_EQ(base::diag::milliseconds(std::chrono::microseconds(212449)), "212.4");
  EXPECT_EQ(base::diag::milliseconds(std::chrono::nanoseconds(99'999)), "0.0");
  EXPECT_EQ(base::diag::milliseconds(std::chrono::milliseconds(-3)), "0.0");
}

TEST(DiagLog, UrlPathAndHostNeverCarryQueryOrUserInfo) {
  struct Case {
    const char* url;
    const char* host;
    const char* path;
  };
  const Case cases[] = {
      {"https://graph.facebook.com/v21.0/me/accounts?fields=id&access_token=T", "graph.facebook.com",
       "/v21.0/me/accounts"},
      {"http://127.0.0.1:8080/inventory?terminalId=w+1#frag", "127.0.0.1:8080", "/inventory"},
      {"http://user:pass@127.0.0.1:9/p/q#x?y", "127.0.0.1:9", "/p/q"},
      {"https://example.com?only=query", "example.com", "/"},
      {"https://example.com", "example.com", "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::diag::url_host(c.url), c.host) << c.url;
    EXPECT_EQ(base::diag::url_path(c.url), c.path) << c.url;
  }
}

using testing_support::standard_error_of;

TEST(DiagLog, OnlyHalvoraLog1TurnsItOnAndEveryLineIsScrubbed) {
  mcp::remember_secret("diag-secret-5c2d91");
  const auto write_event = [] { base::diag::write("http", {{"error", "peer echoed diag-secret-5c2d91"}}); };
  for (const char* value : {static_cast<const char*>(nullptr), "", "0", "true", "2"}) {
    testing_support::ScopedEnv setting("HALVORA_LOG", value);
    mcp::start_diagnostic_log("unit");
    EXPECT_FALSE(base::diag::enabled()) << (value ? value : "(unset)");
    EXPECT_EQ(standard_error_of(write_event), "") << (value ? value : "(unset)");
  }
  {
    testing_support::ScopedEnv setting("HALVORA_LOG", "1");
    mcp::start_diagnostic_log("unit");
    EXPECT_EQ(standard_error_of(write_event), "unit: http error=\"peer echoed ***\"\n");
  }
  mcp::start_diagnostic_log("unit");  // off again for the other tests
  EXPECT_FALSE(base::diag::enabled());
}

TEST(FormUrlencoded, ByteSerializer) {
  EXPECT_EQ(platform::form_urlencode("aZ09*-._ ~!/\xC3\xA9+"), "aZ09*-._+%7E%21%2F%C3%A9%2B");
  EXPECT_EQ(platform::form_urlencode_pairs({{"fields", "id,name"}, {"access_token", "T"}}),
            "fields=id%2Cname&access_token=T");
}

TEST(GraphBaseUrl, OnlyHttpsOrLoopbackHttp) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://graph.facebook.com", "https://graph.facebook.com"},
      {"https://graph.example.test/", "https://graph.example.test"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://localhost:9/", "http://localhost:9"},
      {"http://[::1]:9", "http://[::1]:9"},
      {"http://example.com", nullptr},
      {"http://127.0.0.1.evil.test", nullptr},
      {"http://127.0.0.1@evil.test", nullptr},
      {"http://localhost:80x", nullptr},
      {"ftp://127.0.0.1", nullptr},
      {"graph.facebook.com", nullptr},
  };
  for (const auto& [input, expected] : cases) {
    auto got = platform::graph::checked_base_url(input);
    if (expected) {
      ASSERT_TRUE(got.has_value()) << input;
      EXPECT_EQ(*got, expected);
    } else {
      EXPECT_FALSE(got.has_value()) << input;
    }
  }
}

// The rule every Graph answer is read by, under both NonSuccessJson rules
// (spendwatch reads such JSON as data, postdeck as a failure), in the words
// both servers share for these kinds.
TEST(GraphAnswer, StatusAndBodyRulesUnderBothPolicies) {
  using platform::graph::AnswerPolicy;
  using platform::graph::NonSuccessJson;
  const AnswerPolicy as_data{NonSuccessJson::data, platform::graph::shared_failure_text};
  const AnswerPolicy as_failure{NonSuccessJson::failure, platform::graph::shared_failure_text};
  struct Case {
    std::string body;
    std::uint16_t status;
    const char* as_data;     // compact JSON on success, else "error: {text}"
    const char* as_failure;  // the same under the failure rule
  };
  const Case cases[] = {
      {R"({"error":{"message":"x"}})", 200, "error: x", "error: x"},
      {R"({"error":{"message":"x"}})", 403, "error: token inválido, expirado o sin permisos: x",
       "error: token inválido, expirado o sin permisos: x"},
      {R"({"error":{}})", 401, "error: token inválido, expirado o sin permisos: error desconocido",
       "error: token inválido, expirado o sin permisos: error desconocido"},
      {R"({"error":{"code":190}})", 401, "error: token inválido, expirado o sin permisos: error desconocido",
       "error: token inválido, expirado o sin permisos: error desconocido"},
      {R"({"error":{"message":"Invalid parameter","code":100}})", 400, "error: Invalid parameter",
       "error: Invalid parameter"},
      {R"({"error":null})", 200, "error: error desconocido", "error: error desconocido"},
      {R"({"error":null})", 400, "error: error desconocido", "error: error desconocido"},
      {R"({"error":"boom"})", 500, "error: error desconocido", "error: error desconocido"},
      {R"({"error":{"message":7}})", 400, "error: error desconocido", "error: error desconocido"},
      {"", 204, "null", "null"},
      {" \r\n\t", 200, "null", "null"},
      {" \n\t", 200, "null", "null"},
      {"", 500, "error: Meta respondió vacío (HTTP 500)", "error: Meta respondió vacío (HTTP 500)"},
      {"  ", 302, "error: Meta respondió vacío (HTTP 302)", "error: Meta respondió vacío (HTTP 302)"},
      {"<html><body>Bad Gateway</body></html>", 502, "error: respuesta inesperada de Meta (HTTP 502)",
       "error: respuesta inesperada de Meta (HTTP 502)"},
      {"<html>bad gateway</html>", 502, "error: respuesta inesperada de Meta (HTTP 502)",
       "error: respuesta inesperada de Meta (HTTP 502)"},
      {R"({"data":[]} trailing)", 200, "error: respuesta inesperada de Meta (HTTP 200)",
       "error: respuesta inesperada de Meta (HTTP 200)"},
      {R"({"a":1} x)", 200, "error: respuesta inesperada de Meta (HTTP 200)",
       "error: respuesta inesperada de Meta (HTTP 200)"},
      {std::string(200, '[') + std::string(200, ']'), 200, "error: respuesta inesperada de Meta (HTTP 200)",
       "error: respuesta inesperada de Meta (HTTP 200)"},  // nesting beyond the limit is not JSON
      {"{}", 500, "{}", "error: Meta respondió con un error HTTP 500"},
      {"[1]", 404, "[1]", "error: Meta respondió con un error HTTP 404"},
      {R"({"success":true})", 404, R"({"success":true})", "error: Meta respondió con un error HTTP 404"},
      {" {\"data\":[{\"id\":\"1\"}]}\n", 200, R"({"data":[{"id":"1"}]})", R"({"data":[{"id":"1"}]})"},
      {R"({"id":"1"})", 201, R"({"id":"1"})", R"({"id":"1"})"},
      {"[1,2]", 200, "[1,2]", "[1,2]"},
      {R"(["error"])", 200, R"(["error"])", R"(["error"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 60) + " / " + std::to_string(c.status));
    for (const auto& [policy, expected] : {std::pair{as_data, c.as_data}, std::pair{as_failure, c.as_failure}}) {
      auto result = policy.decode(c.body, c.status);
      EXPECT_EQ(result ? base::to_compact_json(*result) : "error: " + result.error(), expected);
    }
  }
}

// A Graph path holds an id only as one segment: whatever the id's bytes, it
// can neither step to another endpoint nor start or cut off the query.
TEST(GraphPath, IdsStayOneSegment) {
  using platform::GraphPath;
  using platform::PathSegment;
  const std::pair<const char*, const char*> cases[] = {
      {"act_1", "/act_1/insights"},
      {"a-b.c_d:9", "/a-b.c_d:9/insights"},
      {"../me", "/..%2Fme/insights"},
      {"x?access_token=T#f", "/x%3Faccess_token%3DT%23f/insights"},
      {"a b\xC3\xB1", "/a%20b%C3%B1/insights"},
      {"...", "/.../insights"},
  };
  for (const auto& [id, expected] : cases) {
    auto segment = PathSegment::encode(id);
    ASSERT_TRUE(segment.has_value()) << id;
    EXPECT_EQ(GraphPath(*segment, "insights").text(), expected);
    EXPECT_EQ(GraphPath(*segment).text(), std::string(expected).substr(0, std::string(expected).rfind('/')));
  }
  EXPECT_FALSE(PathSegment::encode("..").has_value());
  EXPECT_FALSE(PathSegment::encode(".").has_value());
  EXPECT_EQ(GraphPath("me/adaccounts").text(), "/me/adaccounts");
}

// The one request both Meta clients send: the parameters in order in the
// query, also for POST, and the user token last unless a token was given.
TEST(GraphClient, RequestQueryAndToken) {
  testing_support::LoopbackHttp graph;
  ScopedEnv base("HALVORA_GRAPH_API_BASE_URL", graph.base_url().c_str());
  // The stand-in is reached directly, whatever proxy the machine names.
  ScopedEnv http_proxy("http_proxy", nullptr), http_proxy_upper("HTTP_PROXY", nullptr);
  ScopedEnv all_proxy("all_proxy", nullptr), all_proxy_upper("ALL_PROXY", nullptr);
  graph.reply("GET", "/v21.0/me/accounts", testing_support::json_reply(200, R"({"data":[]})"));
  graph.reply("POST", "/v21.0/a%2Fb/photos", testing_support::json_reply(200, R"({"id":"9"})"));
  const platform::graph::AnswerPolicy policy{platform::graph::NonSuccessJson::failure,
                                             platform::graph::shared_failure_text};
  platform::graph::Client client("U T", "not connected", policy);
  using platform::graph::Method;
  const auto photos = platform::GraphPath(*platform::PathSegment::encode("a/b"), "photos");
  EXPECT_TRUE(client.request(Method::get, platform::GraphPath("me/accounts"), {{"fields", "id,name"}}).has_value());
  EXPECT_TRUE(client.request(Method::get, platform::GraphPath("me/accounts"), {}).has_value());
  EXPECT_TRUE(client.request(Method::post, photos, {{"url", "u"}, {"access_token", "P"}, {"caption", "x y"}}));
  std::vector<std::string> sent;
  for (const auto& request : graph.requests())
    sent.push_back(request.method + " " + request.target() + " " + request.body);
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "GET /v21.0/me/accounts?fields=id%2Cname&access_token=U+T ",
                      "GET /v21.0/me/accounts?access_token=U+T ",
                      "POST /v21.0/a%2Fb/photos?url=u&access_token=P&caption=x+y ",
                  }));
}

std::string test_words(const platform::graph::Failure& failure) {
  return "words " + std::to_string(static_cast<int>(failure.kind)) + " " + std::to_string(failure.status);
}

// The shell both Meta clients share: no token is told before a refused base
// URL, and answers are read under the rule and in the words handed in.
TEST(GraphClient, CheckedEndpointAndPolicy) {
  using platform::graph::AnswerPolicy;
  using platform::graph::Client;
  using platform::graph::NonSuccessJson;
  const AnswerPolicy as_data{NonSuccessJson::data, test_words};
  {
    ScopedEnv base("HALVORA_GRAPH_API_BASE_URL", "http://example.com");
    EXPECT_EQ(Client(std::nullopt, "not connected", as_data).endpoint().error(), "not connected");
    EXPECT_EQ(Client("T", "not connected", as_data).endpoint().error(), platform::graph::kBaseUrlRefused);
  }
  ScopedEnv base("HALVORA_GRAPH_API_BASE_URL", "http://127.0.0.1:9/");
  Client client("T", "not connected", as_data);
  auto endpoint = client.endpoint();
  ASSERT_TRUE(endpoint.has_value()) << endpoint.error();
  EXPECT_EQ(endpoint->root, "http://127.0.0.1:9/v21.0");
  EXPECT_EQ(endpoint->token, "T");

  auto data = as_data.decode(R"({"a":1})", 500);
  ASSERT_TRUE(data.has_value()) << data.error();
  EXPECT_EQ(base::to_compact_json(*data), R"({"a":1})");
  const AnswerPolicy as_failure{NonSuccessJson::failure, test_words};
  const std::string http_status = std::to_string(static_cast<int>(platform::graph::FailureKind::http_status));
  EXPECT_EQ(as_failure.decode(R"({"a":1})", 500).error(), "words " + http_status + " 500");
}

// A request with an effect whose every byte went out and whose answer was
// lost (closed unanswered, cut short) has an unknown outcome; a read never
// has, and neither has a write that did not go out in full (refused, or a
// peer that stopped taking the body).
TEST(HttpClient, OutcomeIsUnknownOnlyAfterAWriteWentOutInFull) {
  using platform::HttpFailureKind;
  using testing_support::HttpReply;
  ScopedEnv http_proxy("http_proxy", nullptr), http_proxy_upper("HTTP_PROXY", nullptr);
  ScopedEnv all_proxy("all_proxy", nullptr), all_proxy_upper("ALL_PROXY", nullptr);
  const HttpReply closed{200, "", {}, ""};
  const HttpReply cut_short{200, "", {}, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"id\""};
  struct Case {
    const char* name;
    const char* method;
    const char* body;
    bool multipart;
    const HttpReply* reply;
    HttpFailureKind kind;
    bool unknown;
  };
  const Case cases[] = {
      {"read, closed", "GET", "", false, &closed, HttpFailureKind::connect, false},
      {"read, cut short", "GET", "", false, &cut_short, HttpFailureKind::body_broke_off, false},
      {"empty write, closed", "POST", "", false, &closed, HttpFailureKind::connect, true},
      {"small write, closed", "POST", "{\"a\":1}", false, &closed, HttpFailureKind::connect, true},
      {"upload, closed", "POST", "", true, &closed, HttpFailureKind::connect, true},
      {"upload, cut short", "POST", "", true, &cut_short, HttpFailureKind::body_broke_off, true},
      {"refused write", "POST", "", false, nullptr, HttpFailureKind::connect, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::LoopbackHttp peer;
    if (c.reply != nullptr) peer.reply(c.method, "/x", *c.reply);
    const std::string base = c.reply != nullptr
                                 ? peer.base_url()
                                 : "http://127.0.0.1:" + std::to_string(testing_support::unused_loopback_port());
    platform::HttpRequest request;
    request.method = c.method;
    request.url = base + "/x";
    request.body = c.body;
    if (c.multipart) request.parts.push_back({"source", std::string(300 * 1024, 'p'), true, "a.png", "image/png"});
    platform::HttpClient client;
    auto answer = client.perform(request);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind, c.kind) << answer.error().description;
    EXPECT_EQ(answer.error().outcome_unknown, c.unknown) << answer.error().description;
  }

  // A peer that never takes the connection off its queue: the head and the
  // start of a 32 MiB upload fit in the kernel's buffers, the rest never
  // leaves, and the exchange stalls while still sending.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ScopedEnv stall("HALVORA_NETWORK_STALL_SECONDS", "1");
  platform::HttpRequest upload;
  upload.method = "POST";
  upload.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
  upload.parts.push_back({"source", std::string(32u << 20, 'p'), true, "a.png", "image/png"});
  platform::HttpClient client;
  auto answer = client.perform(upload);
  ::close(listener);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().kind, HttpFailureKind::stalled) << answer.error().description;
  EXPECT_FALSE(answer.error().outcome_unknown);
}

}  // namespace

TEST(ToolArguments, RequiredStrIsANonBlankStringTrimmed) {
  struct Case {
    const char* arguments;
    const char* expected;  // a leading '!' marks the error text
  };
  const Case cases[] = {
      {R"({"k":"  v w \u3000"})", "v w"},
      {R"({"k":"x"})", "x"},
      {R"({"k":" \t\u00a0"})", "!falta el parámetro requerido: k"},
      {R"({"k":5})", "!falta el parámetro requerido: k"},
      {R"({"k":null})", "!falta el parámetro requerido: k"},
      {R"({"k":["v"]})", "!falta el parámetro requerido: k"},
      {R"({})", "!falta el parámetro requerido: k"},
      {R"(["k"])", "!falta el parámetro requerido: k"},
  };
  for (const Case& c : cases) {
    auto text = mcp::required_str(testing_support::json_from(c.arguments), "k");
    const std::string got = text ? *text : "!" + text.error();
    EXPECT_EQ(got, c.expected) << c.arguments;
  }
}

TEST(ToolArguments, ConfirmIsOnlyTheJsonValueTrue) {
  EXPECT_TRUE(mcp::confirm_argument(testing_support::json_from(R"({"confirm":true})")));
  for (const char* args : {R"({"confirm":"true"})", R"({"confirm":1})", R"({"confirm":false})", R"({"confirm":null})",
                           R"({})", R"([true])"}) {
    EXPECT_FALSE(mcp::confirm_argument(testing_support::json_from(args))) << args;
  }
}

TEST(ToolArguments, InOrderKeepsTheFirstError) {
  auto read = [](const char* arguments) {
    const auto parsed = testing_support::json_from(arguments);
    std::pair<std::string, std::string> in;
    mcp::InOrder steps;
    steps.take(in.first, mcp::required_str, parsed, "a")
        .check([&] { return in.first != "bad"; }, "a is bad")
        .take(in.second, mcp::required_str, parsed, "b");
    auto done = steps.result(in);
    return done ? done->first + "+" + done->second : "!" + done.error();
  };
  EXPECT_EQ(read(R"({"a":"x","b":"y"})"), "x+y");
  EXPECT_EQ(read(R"({"b":"y"})"), "!falta el parámetro requerido: a");
  EXPECT_EQ(read(R"({"a":"bad"})"), "!a is bad");
  EXPECT_EQ(read(R"({"a":"x"})"), "!falta el parámetro requerido: b");
}

// After a failing step no later step runs: neither a reader nor a check,
// which would otherwise look at what the failed step left unfilled.
TEST(ToolArguments, InOrderRunsNoStepAfterAFailure) {
  int runs = 0;
  std::string first;
  std::string second;
  mcp::InOrder steps;
  steps.take(first, mcp::required_str, testing_support::json_from("{}"), "a")
      .check(
          [&] {
            ++runs;
            return first.empty();
          },
          "a is empty")
      .take(second, [&]() -> base::TextOr {
        ++runs;
        return "b";
      });
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(steps.result(0).error(), "falta el parámetro requerido: a");
}

// A row reads its inputs first: a reader's error is the tool's error and the
// handler never runs; otherwise the handler gets the bound context and the inputs.
TEST(ToolRow, ReaderErrorStopsTheHandler) {
  struct Inputs {
    std::string name;
  };
  auto read = [](const nlohmann::json& arguments) -> std::expected<Inputs, std::string> {
    auto name = mcp::required_str(arguments, "name");
    if (!name) return std::unexpected(name.error());
    return Inputs{*name};
  };
  int calls = 0;
  mcp::Tool tool = mcp::row("greet", "Greets.", mcp::object({}), calls, read, [](int& count, const Inputs& in) {
    ++count;
    return mcp::text_result("hello " + in.name);
  });
  mcp::ToolResult refused = tool.handler(testing_support::json_from(R"({"name":" "})"));
  EXPECT_TRUE(refused.is_error);
  EXPECT_EQ(refused.text, "falta el parámetro requerido: name");
  EXPECT_EQ(calls, 0);
  mcp::ToolResult answered = tool.handler(testing_support::json_from(R"({"name":" Ana "})"));
  EXPECT_FALSE(answered.is_error);
  EXPECT_EQ(answered.text, "hello Ana");
  EXPECT_EQ(calls, 1);

  auto confirmed = mcp::with_confirm(read);
  auto both = confirmed(testing_support::json_from(R"({"name":"x","confirm":true})"));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->inputs.name, "x");
  EXPECT_TRUE(both->confirm);
  // The inputs' error comes before anything about "confirm".
  auto missing = confirmed(testing_support::json_from(R"({"confirm":true})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "falta el parámetro requerido: name");
}

// A reader behind object_arguments sees arguments that are not an object as an
// object without members, and an object as sent.
TEST(ToolRow, ObjectArgumentsReadNonObjectsAsEmpty) {
  auto members = mcp::object_arguments(
      [](const nlohmann::json& arguments) -> base::TextOr { return base::to_compact_json(arguments); });
  const std::pair<const char*, const char*> cases[] = {
      {R"({"a":1})", R"({"a":1})"}, {"[1]", "{}"}, {R"("x")", "{}"}, {"null", "{}"}, {"7", "{}"}, {"{}", "{}"},
  };
  for (const auto& [arguments, seen] : cases) {
    EXPECT_EQ(members(testing_support::json_from(arguments)).value(), seen) << arguments;
  }
}
