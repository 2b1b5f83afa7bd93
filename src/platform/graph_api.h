#pragma once
// The Meta Graph API as both Meta clients reach it: where it lives, the one
// API version, and how one exchange's answer is read. What each client sends,
// and how it words a failure for its users, stays with that client.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "platform/form_urlencoded.h"
#include "platform/http_client.h"
#include "platform/path_segment.h"

namespace platform::graph {

inline constexpr std::string_view kApiVersion = "v21.0";

// What both Meta clients send: a method, a GraphPath and request parameters,
// ordered name/value pairs sent in this order (in the query string, also for
// POST). Structured values (time ranges, targeting, …) travel as compact JSON
// text.
enum class Method { get, post };
using Params = QueryPairs;

// "GET" or "POST"
const char* method_name(Method method);

// Tests and local set-ups point the Meta servers at a stand-in through this
// variable.
inline constexpr const char* kBaseUrlVariable = "HALVORA_GRAPH_API_BASE_URL";
inline constexpr const char* kDefaultBaseUrl = "https://graph.facebook.com";

// Access tokens travel in Graph URLs, so only https:// bases are accepted, or
// http:// to a loopback host (127.0.0.1, localhost, [::1]) for stand-ins.
// The result has no trailing "/"; nothing when the value is refused.
std::optional<std::string> checked_base_url(std::string_view value);

// "{base}/{kApiVersion}": the variable's base URL, or the default when it is unset or
// empty; nothing when the variable holds a refused URL.
std::optional<std::string> versioned_root();

// A web base URL setting (the fallback links of posts): the variable's value
// without trailing "/", or the default when unset or empty.
std::string web_base_url(const char* variable, const char* default_value);

enum class FailureKind {
  connect,         // no answer arrived
  body_broke_off,  // a status line arrived, then reading the body failed
  too_large,       // the body passed platform::kMaxResponseBody
  stalled,         // no byte moved for platform::network_stall_seconds()
  empty_body,      // white space only, status not 2xx
  not_json,        // the body is not one JSON value
  graph_error,     // an object with an "error" member, whatever the status
  http_status,     // JSON without "error" and a status that is not 2xx (see NonSuccessJson)
};

// Why a Graph exchange gave no value, in no language: each client words it.
struct Failure {
  FailureKind kind = FailureKind::connect;
  std::uint16_t status = 0;  // the answer's status; 0 when none arrived
  // connect, body_broke_off: the HTTP client's description (never the URL),
  // or kOutcomeUnknown when the outcome is unknown.
  // graph_error: the error's "message" when it is a JSON string.
  std::optional<std::string> detail;
  // A POST went out in full and no complete answer came back (connect,
  // body_broke_off, too_large, stalled): Meta may have applied it.
  bool outcome_unknown = false;
};

// How a lost answer to a POST reads, in place of the HTTP client's
// description: the request went out, Meta may have applied it, and the user
// should look before trying again (a second try could apply it twice).
inline constexpr const char* kOutcomeUnknown =
    "se envió la solicitud completa, pero no llegó una respuesta completa; puede que Meta la haya aplicado: "
    "revisá en Meta antes de intentarlo de nuevo";

// `text` followed by "; " and kOutcomeUnknown when the outcome is unknown,
// for the kinds whose words hold no description (too_large, stalled).
std::string with_outcome(std::string text, const Failure& failure);

// The two clients part on one rule: whether a JSON answer without an "error"
// member but with a status outside 200–299 is data or a failure.
enum class NonSuccessJson { data, failure };

// A decoded answer. Copies share the value, and holding or passing one needs
// only the forward declaration of the JSON type; readers take it as the JSON
// value it holds (it converts to one), and test fakes answer with plain JSON.
class Answer {
 public:
  Answer(nlohmann::json value);
  operator const nlohmann::json&() const { return *value_; }

 private:
  std::shared_ptr<const nlohmann::json> value_;
};

// Reads one answer: a white-space-only body is JSON null on 2xx; a Graph error
// object wins over any status (Meta sometimes sends it with 200).
std::expected<Answer, Failure> decode_answer(std::string_view body, std::uint16_t status, NonSuccessJson rule);

// One exchange under the shared call policy, its answer decoded: the body is
// read as UTF-8 with invalid sequences replaced, and a status outside 16 bits
// counts as 0.
std::expected<Answer, Failure> exchange(HttpClient& http, const HttpRequest& request, NonSuccessJson rule);

// The words both Meta servers give a failure; their users read Spanish. A
// client words the kinds its own tools describe differently itself and hands
// every other kind here. graph_error: the message, after "token inválido,
// expirado o sin permisos: " on 401 and 403; libcurl's descriptions never hold
// the URL (and with it a token). An unknown outcome is said in every kind it
// comes with (kOutcomeUnknown).
std::string shared_failure_text(const Failure& failure);

// The base URL override is not one the clients may call.
inline constexpr const char* kBaseUrlRefused =
    "HALVORA_GRAPH_API_BASE_URL no es válida: debe ser una URL https:// (o http:// hacia 127.0.0.1, "
    "localhost o [::1])";

// How one server reads Meta's answers: its NonSuccessJson rule and its own
// words for a failure (the shared words, save for the kinds it tells apart).
struct AnswerPolicy {
  NonSuccessJson rule;
  std::string (*words)(const Failure&);

  // One answer read under this policy, a failure in the server's words.
  std::expected<Answer, std::string> decode(std::string_view body, std::uint16_t status) const;
};

// What both Meta clients hold: the user token read at start-up (it never
// changes afterwards), the versioned root, one HTTP client and the server's
// answer policy. Both clients send their Graph calls through request();
// postdeck also builds its multipart uploads from endpoint() and sends them
// with send(). This layer knows no secrets: the client that hands the token in
// remembers it as one.
class Client {
 public:
  // `not_connected`: the server's text for a call made without a token.
  Client(std::optional<std::string> token, const char* not_connected, AnswerPolicy policy);

  const std::optional<std::string>& token() const { return token_; }

  // What a request is built from: the base URL with the API version (no
  // trailing "/") and the user token.
  struct Endpoint {
    const std::string& root;
    const std::string& token;
  };
  // The endpoint, or why no call can be made: the not-connected text when
  // there is no token, else kBaseUrlRefused when the base URL was refused.
  std::expected<Endpoint, std::string> endpoint() const;

  // One exchange under the shared call policy, read under the server's policy.
  // Texts that echo a token are cleaned where every tool result leaves the
  // process, not here.
  std::expected<Answer, std::string> send(const HttpRequest& request);

  // One Graph call with its parameters in the query string (a POST's body is
  // empty). The user token goes last as "access_token", unless `params`
  // already carry one (a Page token).
  std::expected<Answer, std::string> request(Method method, const GraphPath& path, const Params& params);

 private:
  std::optional<std::string> token_;
  std::optional<std::string> root_;  // nothing when the base URL setting is refused
  const char* not_connected_;
  AnswerPolicy policy_;
  HttpClient http_;
};

}  // namespace platform::graph
