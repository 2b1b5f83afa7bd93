// spendwatch's Graph client against a Graph stand-in on 127.0.0.1: the exact
// requests it sends and the texts it makes of every kind of answer.
//
// Each call builds HttpMetaAds from the token and settings as the server does
// at start-up (environment and application data directory of a throwaway
// HOME) and reads its result as the server writes a tool result: through
// mcp::scrub_secrets. Tokens are compared, never printed.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/meta_ads_client.h"
#include "base/json_write.h"
#include "loopback_http.h"
#include "mcp/meta_token.h"
#include "mcp/secrets.h"
#include "scoped_env.h"

namespace {

using spendwatch::GraphPath;
using spendwatch::GraphResult;
using spendwatch::MetaAdsApi;
using spendwatch::Method;
using spendwatch::Params;
using testing_support::HttpReply;
using testing_support::json_reply;
using testing_support::RecordedRequest;

const std::string kToken = "EAAB tok+en/=&?";  // characters that form encoding must escape
// The form-encoded token: the space becomes + and the plus %2B, then / = & ? become %2F %3D %26
// %3F; letters stay.
const std::string kEncodedToken = "EAAB+tok%2Ben%2F%3D%26%3F";
// Form encoding leaves these characters as they are, so the expected query can use it raw.
const std::string kFileToken = "file-token";
const std::string kNotConnected =
    "Meta no está conectado (falta el token de acceso). Conectá Meta Ads/Social desde Halvora primero.";
// %2C is the encoded comma; the list is spelled out here, so a change to kPeriodInsightFields
// fails the request test.
const std::string kInsightFields =
    "date_start%2Cdate_stop%2Cspend%2Cimpressions%2Cclicks%2Cactions%2Caction_values"
    "%2Cconversion_values%2Cpurchase_roas";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Both tokens are handed over by name, so hiding them does not depend on what the process
// remembers by then.
std::string hidden(const std::string& text) { return mcp::scrub_secrets(text, {kToken, kFileToken}); }

// An exact comparison of texts that may hold a token; a mismatch shows both
// with the tokens hidden.
testing::AssertionResult same_text(const std::string& actual, const std::string& expected) {
  // EXPECT_EQ would print both texts as they are, so callers wrap this result in EXPECT_TRUE,
  // which prints the message built here.
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got:      " << hidden(actual) << "\nexpected: " << hidden(expected);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// What the process writes to fd 2 while it lives (libcurl included).
class StderrCapture {
 public:
  // The flush comes first so that text already buffered goes to the real stderr; the copy of fd 2
  // is what finish() restores. Redirecting the descriptor, not the FILE, also catches writes that
  // bypass stdio.
  StderrCapture() : file_(std::tmpfile()) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    if (file_ != nullptr) ::dup2(::fileno(file_), 2);
  }
  // Gives fd 2 back when a test throws or returns before finish(); after finish() this does
  // nothing.
  ~StderrCapture() { finish(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Ends the capture and returns its text; later calls find no file and return an empty string.
  std::string finish() {
    std::string text;
    if (file_ == nullptr) return text;
    // Text still buffered has to reach the file before fd 2 points elsewhere.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    // fd 2 and file_ shared one file offset, which now stands behind the last byte written.
    std::rewind(file_);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, got);
    std::fclose(file_);
    file_ = nullptr;
    return text;
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvora-home-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#if defined(__APPLE__)
    app_dir_ = path_ / "Library" / "Application Support" / "com.halvora.desktop";
#else
    // The default data directory under HOME, which holds while XDG_DATA_HOME is unset; GraphClient
    // clears that variable.
    app_dir_ = path_ / ".local" / "share" / "com.halvora.desktop";
#endif
    // An ofstream creates no directories, so write_app_file needs this one to exist.
    std::filesystem::create_directories(app_dir_);
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write_app_file(const std::string& name, const std::string& content) const {
    std::ofstream(app_dir_ / name, std::ios::binary) << content;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path app_dir_;
};

using Call = std::function<GraphResult(MetaAdsApi&)>;

// The lambda runs later, inside outcome(), when the caller's temporaries are gone; [=] copies the
// method, path and parameters into it. The three call builders below capture by copy for the same
// reason.
Call request(Method method, const GraphPath& path, const Params& params = {}) {
  return [=](MetaAdsApi& meta) { return meta.request(method, path, params); };
}
GraphPath node(const char* id) { return spendwatch::id_path(id).value(); }
Call snapshot(const std::string& campaign) {
  return [=](MetaAdsApi& meta) { return spendwatch::fetch_campaign_snapshot(meta, campaign); };
}
Call insights(const std::string& campaign, const std::string& since, const std::string& until, bool daily) {
  return [=](MetaAdsApi& meta) {
    return spendwatch::fetch_insights(meta, campaign, spendwatch::kPeriodInsightFields, {since, until},
                                      daily ? Params{{"time_increment", "1"}} : Params{});
  };
}
// Wraps the currency code as a JSON string, so outcome() can print it like the other answers: ok
// "USD", quotes included.
Call currency(const std::string& account) {
  return [=](MetaAdsApi& meta) -> GraphResult {
    auto code = spendwatch::account_currency(meta, account);
    if (!code) return std::unexpected(code.error());
    return nlohmann::json(*code);
  };
}

// Points the process environment at a temporary home and a loopback server, then lets a test
// script replies in graph_, run calls through outcome() and inspect the requests that arrived. A
// test may change a variable between two calls, because outcome() loads the token and builds the
// client anew each time.
class GraphClient : public testing::Test {
 protected:
  GraphClient() {
    // Only what a server started by the desktop application would see: no
    // proxies, no data directory elsewhere, the default stall time.
    for (const char* name : {"XDG_DATA_HOME", "HALVORA_NETWORK_STALL_SECONDS", "http_proxy", "HTTP_PROXY",
                             "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      env_.push_back(std::make_unique<testing_support::ScopedEnv>(name, nullptr));
    }
    env_.push_back(std::make_unique<testing_support::ScopedEnv>("HOME", home_.path().c_str()));
    env_.push_back(std::make_unique<testing_support::ScopedEnv>("META_USER_ACCESS_TOKEN", kToken.c_str()));
    env_.push_back(
        std::make_unique<testing_support::ScopedEnv>("HALVORA_GRAPH_API_BASE_URL", graph_.base_url().c_str()));
  }

  // The variables above are put back as they were when the test ends.
  static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
  static void unset(const char* name) { ::unsetenv(name); }

  // One call by a client made as at start-up: "ok {json}" or "error {text}",
  // as it leaves the process. Nothing is written to stderr and no form of
  // the token is in the result.
  std::string outcome(const Call& call) {
    // Starts before the token is loaded and the client is built, so their output counts too.
    StderrCapture capture;
    spendwatch::HttpMetaAds meta(mcp::load_meta_user_token());
    GraphResult result = call(meta);
    // No tokens are named here, unlike in hidden(), so a token that comes out as *** was already
    // held by the process.
    std::string out = mcp::scrub_secrets(result ? "ok " + base::to_compact_json(*result) : "error " + result.error());
    // The captured text goes through hidden() because a failed comparison prints it.
    EXPECT_EQ(hidden(capture.finish()), "");
    // A failed EXPECT_FALSE prints the expression and this message, not the text that holds the
    // token.
    EXPECT_FALSE(contains(out, kToken)) << "the token is in the result";
    EXPECT_FALSE(contains(out, kEncodedToken)) << "the encoded token is in the result";
    return out;
  }

  // Members are destroyed in reverse order: env_ goes first and restores the variables while the
  // home and the server they name still exist.
  TempHome home_;
  testing_support::LoopbackHttp graph_;
  std::vector<std::unique_ptr<testing_support::ScopedEnv>> env_;
};

TEST_F(GraphClient, WithoutTokenNothingIsSent) {
  unset("META_USER_ACCESS_TOKEN");
  // A reply stands ready so that a request sent by mistake would succeed and give ok instead of
  // the error text.
  graph_.reply("GET", "/v21.0/me/adaccounts", json_reply(200, R"({"data":[]})"));
  const Call calls[] = {request(Method::get, GraphPath("me/adaccounts"), {{"fields", "id"}}), snapshot("1"),
                        insights("1", "2024-01-01", "2024-01-31", true), currency("act_1")};
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_TRUE(same_text(outcome(calls[i]), "error " + kNotConnected));
  }
  set("META_USER_ACCESS_TOKEN", " \t ");  // blank counts as no token
  // The temporary home holds no token file, so the blank variable leaves no token at all.
  EXPECT_TRUE(same_text(outcome(request(Method::post, node("1"), {{"status", "PAUSED"}})), "error " + kNotConnected));
  EXPECT_TRUE(graph_.requests().empty());
}

TEST_F(GraphClient, TokenFileIsUsedWhenTheVariableIsAbsent) {
  unset("META_USER_ACCESS_TOKEN");
  // The spaces and line breaks around the token are trimmed: the query below ends in file-token
  // alone.
  home_.write_app_file("meta_user_token", "\n  " + kFileToken + " \n");
  graph_.reply("GET", "/v21.0/me", json_reply(200, R"({"id":"7"})"));
  EXPECT_TRUE(same_text(outcome(request(Method::get, GraphPath("me"))), R"(ok {"id":"7"})"));
  auto requests = graph_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(same_text(requests[0].query, "access_token=" + kFileToken));
}

TEST_F(GraphClient, GetEncodesParametersInOrderWithTheTokenLast) {
  graph_.reply("GET", "/v21.0/me/adaccounts", json_reply(200, R"({"data":[{"id":"act_1"}]})"));
  // The last value tests encoding byte by byte: "a b+ñ" becomes a+b%2B%C3%B1, where C3 B1 are the
  // two UTF-8 bytes of the last letter.
  EXPECT_TRUE(same_text(outcome(request(Method::get, GraphPath("me/adaccounts"),
                                        {{"fields", "id,name"},
                                         {"effective_status", "['ACTIVE','PAUSED']"},
                                         {"limit", "25"},
                                         {"q", "a b+\xC3\xB1"}})),
                        R"(ok {"data":[{"id":"act_1"}]})"));
  auto requests = graph_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& sent = requests[0];
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.path, "/v21.0/me/adaccounts");
  EXPECT_TRUE(same_text(sent.query,
                        "fields=id%2Cname&effective_status=%5B%27ACTIVE%27%2C%27PAUSED%27%5D"
                        "&limit=25&q=a+b%2B%C3%B1&access_token=" +
                            kEncodedToken));
  auto pairs = sent.query_pairs();
  ASSERT_FALSE(pairs.empty());
  EXPECT_EQ(pairs.back().first, "access_token");
  // Compared by == inside EXPECT_TRUE, as EXPECT_EQ would print the token on a mismatch.
  EXPECT_TRUE(pairs.back().second == kToken) << "the last pair does not decode to the token";
  EXPECT_EQ(sent.body, "");
}

TEST_F(GraphClient, PostCarriesParametersInTheQueryAndNoBody) {
  graph_.reply("POST", "/v21.0/act_1/campaigns", json_reply(200, R"({"id":"99"})"));
  EXPECT_TRUE(
      same_text(outcome(request(Method::post, spendwatch::id_path("act_1", "campaigns").value(),
                                {{"name", "Verano 2024"}, {"status", "PAUSED"}, {"special_ad_categories", "[]"}})),
                R"(ok {"id":"99"})"));
  auto requests = graph_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& sent = requests[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_TRUE(same_text(sent.query,
                        "name=Verano+2024&status=PAUSED&special_ad_categories=%5B%5D&access_token=" + kEncodedToken));
  EXPECT_EQ(sent.body, "");
  // A missing header and an explicit 0 both mean no body, so either passes.
  EXPECT_EQ(sent.header("Content-Length").value_or("0"), "0");
}

TEST_F(GraphClient, AnswersBecomeValuesOrTexts) {
  struct Case {
    int status;
    std::string body;
    std::string expected;
  };
  // The HTTP status alone does not make an error: 500 with {} comes back as data, and 400 gives
  // just Meta's message. HTML is no JSON, so the text names the status, 502. An empty 204 body
  // becomes null. The byte E9 alone is not valid UTF-8 and comes back as EF BF BD, the replacement
  // character U+FFFD.
  const Case cases[] = {
      // the answer rule itself is one table (GraphAnswer in the core's tests);
      // here: the status reaches it, and JSON without an error is data
      {403, R"({"error":{"message":"x","code":190}})", "error token inválido, expirado o sin permisos: x"},
      {400, R"({"error":{"message":"(#100) Invalid parameter"}})", "error (#100) Invalid parameter"},
      {204, "", "ok null"},
      {502, "<html><body>Bad gateway</body></html>", "error respuesta inesperada de Meta (HTTP 502)"},
      {500, "{}", "ok {}"},
      {200, "{\"name\":\"caf\xE9\"}", "ok {\"name\":\"caf\xEF\xBF\xBD\"}"},  // invalid UTF-8 is replaced
      // a token echoed by the peer never reaches the caller
      {400, R"({"error":{"message":"bad token )" + kToken + "\"}}", "error bad token ***"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + hidden(c.body));
    // The cases share one path, so the reply of the case before is cleared first.
    graph_.clear();
    graph_.reply("GET", "/v21.0/42", HttpReply{c.status, c.body, {}, std::nullopt});
    EXPECT_TRUE(same_text(outcome(request(Method::get, node("42"), {{"fields", "id"}})), c.expected));
  }
}

TEST_F(GraphClient, UnreachableHost) {
  set("HALVORA_GRAPH_API_BASE_URL", "http://127.0.0.1:" + std::to_string(testing_support::unused_loopback_port()));
  std::string out = outcome(request(Method::get, GraphPath("me/adaccounts"), {{"fields", "id"}}));
  // The rest of the text describes the failure and can vary, so the checks fix its beginning and
  // then what must not follow: the path, the URL scheme or the token. "tok" stands unescaped in
  // both the raw and the encoded token, so even a partly hidden one would show.
  EXPECT_TRUE(out.starts_with("error no se pudo conectar con Meta: ")) << hidden(out);
  EXPECT_FALSE(contains(out, "v21.0")) << hidden(out);
  EXPECT_FALSE(contains(out, "http://")) << hidden(out);
  EXPECT_FALSE(contains(out, "tok")) << hidden(out);
}

TEST_F(GraphClient, RefusedBaseUrlFailsBeforeAnyTraffic) {
  set("HALVORA_GRAPH_API_BASE_URL", "http://example.com");
  std::string out = outcome(request(Method::get, GraphPath("me"), {{"fields", "id"}}));
  EXPECT_TRUE(out.starts_with("error ")) << hidden(out);
  // The wording is left open; the name of the refused setting has to be in it.
  EXPECT_TRUE(contains(out, "HALVORA_GRAPH_API_BASE_URL")) << hidden(out);
  unset("META_USER_ACCESS_TOKEN");  // the missing token is reported first
  EXPECT_TRUE(same_text(outcome(request(Method::get, GraphPath("me"))), "error " + kNotConnected));
  EXPECT_TRUE(graph_.requests().empty());
}

TEST_F(GraphClient, BodyBrokenOffIsReportedWithoutPrefix) {
  HttpReply half_body;
  // The header promises 100 bytes and the body ends after 9, so the transfer breaks off after a
  // good connection and status line.
  half_body.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"data\":[";
  graph_.reply("GET", "/v21.0/me", half_body);
  std::string out = outcome(request(Method::get, GraphPath("me")));
  ASSERT_TRUE(out.starts_with("error ")) << hidden(out);
  EXPECT_GT(out.size(), std::string("error ").size()) << "no description";
  // The connection was made, so the prefix of a failed connection would be wrong.
  EXPECT_FALSE(out.starts_with("error no se pudo conectar con Meta")) << hidden(out);
  EXPECT_FALSE(contains(out, "v21.0")) << hidden(out);
}

TEST_F(GraphClient, CampaignSnapshotAndInsightsRequests) {
  graph_.reply("GET", "/v21.0/42", json_reply(200, R"({"id":"42"})"));
  graph_.reply("GET", "/v21.0/42/insights", json_reply(200, R"({"data":[]})"));
  EXPECT_TRUE(same_text(outcome(snapshot("42")), R"(ok {"id":"42"})"));
  EXPECT_TRUE(same_text(outcome(insights("42", "2024-02-01", "2024-03-01", false)), R"(ok {"data":[]})"));
  EXPECT_TRUE(same_text(outcome(insights("42", "2024-02-01", "2024-03-01", true)), R"(ok {"data":[]})"));
  // The encoded form of {"since":"2024-02-01","until":"2024-03-01"}: %7B and %7D are the braces,
  // %22 a quote, %3A a colon.
  const std::string time_range = "%7B%22since%22%3A%222024-02-01%22%2C%22until%22%3A%222024-03-01%22%7D";
  auto requests = graph_.requests();
  std::vector<std::string> targets;
  for (const auto& sent : requests) targets.push_back(sent.target());
  const std::string insights_query = "?fields=" + kInsightFields + "&time_range=" + time_range;
  const std::string token = "&access_token=" + kEncodedToken;
  // One joined text also shows a missing, extra or reordered request.
  EXPECT_TRUE(same_text(
      joined(targets), joined({
                           "/v21.0/42?fields=id%2Cname%2Cstatus%2Ceffective_status%2Cdaily_budget%2Caccount_id" + token,
                           "/v21.0/42/insights" + insights_query + token,
                           "/v21.0/42/insights" + insights_query + "&time_increment=1" + token,
                       })));
  // The comparison above does not end the test when it fails, so the index needs its own check.
  ASSERT_GE(requests.size(), 2u);
  auto pairs = requests[1].query_pairs();
  ASSERT_GE(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].first, "time_range");
  EXPECT_EQ(pairs[1].second, R"({"since":"2024-02-01","until":"2024-03-01"})");
}

// The currency rule is one table (SharedReads in the answers tests); here
// the request it sends and an answer over HTTP.
TEST_F(GraphClient, AccountCurrency) {
  graph_.reply("GET", "/v21.0/act_1", json_reply(200, R"({"currency":" usd "})"));
  EXPECT_TRUE(same_text(outcome(currency("act_1")), R"(ok "USD")"));
  auto requests = graph_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(same_text(requests[0].target(), "/v21.0/act_1?fields=currency&access_token=" + kEncodedToken));
  graph_.clear();
  graph_.reply("GET", "/v21.0/act_1", json_reply(400, R"({"error":{"message":"Unsupported get request."}})"));
  EXPECT_TRUE(same_text(outcome(currency("act_1")), "error Unsupported get request."));
}

}  // namespace
