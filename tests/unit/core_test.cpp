#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "base/json_write.h"
#include "base/utf8.h"
#include "mcp/app_data_dir.h"
#include "mcp/arguments.h"
#include "mcp/meta_token.h"
#include "mcp/secrets.h"
#include "mcp/server.h"
#include "mcp/tool_row.h"
#include "platform/form_urlencoded.h"
#include "platform/graph_api.h"
#include "scoped_env.h"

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
    auto text = mcp::required_str(nlohmann::json::parse(c.arguments), "k");
    const std::string got = text ? *text : "!" + text.error();
    EXPECT_EQ(got, c.expected) << c.arguments;
  }
}

TEST(ToolArguments, ConfirmIsOnlyTheJsonValueTrue) {
  EXPECT_TRUE(mcp::confirm_argument(nlohmann::json::parse(R"({"confirm":true})")));
  for (const char* args : {R"({"confirm":"true"})", R"({"confirm":1})", R"({"confirm":false})", R"({"confirm":null})",
                           R"({})", R"([true])"}) {
    EXPECT_FALSE(mcp::confirm_argument(nlohmann::json::parse(args))) << args;
  }
}

TEST(ToolArguments, InOrderKeepsTheFirstError) {
  auto read = [](const char* arguments) {
    const auto parsed = nlohmann::json::parse(arguments);
    std::pair<std::string, std::string> in;
    mcp::InOrder steps;
    steps.take(in.first, mcp::required_str, parsed, "a")
        .check(in.first != "bad", "a is bad")
        .take(in.second, mcp::required_str, parsed, "b");
    auto done = steps.result(in);
    return done ? done->first + "+" + done->second : "!" + done.error();
  };
  EXPECT_EQ(read(R"({"a":"x","b":"y"})"), "x+y");
  EXPECT_EQ(read(R"({"b":"y"})"), "!falta el parámetro requerido: a");
  EXPECT_EQ(read(R"({"a":"bad"})"), "!a is bad");
  EXPECT_EQ(read(R"({"a":"x"})"), "!falta el parámetro requerido: b");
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
  mcp::ToolResult refused = tool.handler(nlohmann::json::parse(R"({"name":" "})"));
  EXPECT_TRUE(refused.is_error);
  EXPECT_EQ(refused.text, "falta el parámetro requerido: name");
  EXPECT_EQ(calls, 0);
  mcp::ToolResult answered = tool.handler(nlohmann::json::parse(R"({"name":" Ana "})"));
  EXPECT_FALSE(answered.is_error);
  EXPECT_EQ(answered.text, "hello Ana");
  EXPECT_EQ(calls, 1);

  auto confirmed = mcp::with_confirm(read);
  auto both = confirmed(nlohmann::json::parse(R"({"name":"x","confirm":true})"));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->inputs.name, "x");
  EXPECT_TRUE(both->confirm);
  // The inputs' error comes before anything about "confirm".
  auto missing = confirmed(nlohmann::json::parse(R"({"confirm":true})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "falta el parámetro requerido: name");
}
