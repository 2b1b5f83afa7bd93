/*
 * Sends Graph API requests and turns what comes back into either a JSON value or a worded failure.
 * Client reads the base URL when it is constructed, but a refused URL or a missing token surfaces
 * only when endpoint() is asked, before request() touches the network. From there a call runs
 * through request(), send() and exchange() to decode_answer(), which sorts the answer into a value
 * or a Failure without words. The policy's function then turns that Failure into text, as the last
 * step.
 */
#include "platform/graph_api.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/json_read.h"
#include "base/utf8.h"

namespace platform::graph {

const char* method_name(Method method) { return method == Method::post ? "POST" : "GET"; }

namespace {

// Only shortens the view, so the result still points into the caller's characters; text made of
// slashes alone comes out empty.
std::string_view strip_trailing_slashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

// The authority of an http:// URL must be exactly a loopback host with an
// optional numeric port: no user info, nothing that could hide another host.
bool is_loopback_authority(std::string_view rest) {
  std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  std::string_view host = authority;
  std::string_view port;
  // The bracketed IPv6 host is split off first because it holds colons itself; elsewhere the first
  // colon starts the port. "localhost:8080/x" gives host "localhost" and port ":8080".
  if (authority.starts_with("[::1]")) {
    host = authority.substr(0, 5);
    port = authority.substr(5);
  } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon);
  }
  if (!port.empty()) {
    // The size counts the colon, so one to five digits pass. A bare ":" is refused, and so is text
    // right after "[::1]" that does not start with a colon.
    if (port.front() != ':' || port.size() < 2 || port.size() > 6) return false;
    for (char c : port.substr(1)) {
      if (!base::is_ascii_digit(c)) return false;
    }
  }
  std::string lowered = base::ascii_lowercase(host);
  return lowered == "127.0.0.1" || lowered == "localhost" || lowered == "[::1]";
}

// The description is replaced by kOutcomeUnknown for the kinds that carry one. The two kinds
// without a detail keep only the flag, from which with_outcome() adds the same words later, so the
// shared texts say it once in either case.
Failure failure_of(const HttpFailure& failure) {
  const bool unknown = failure.outcome_unknown;
  std::string description = unknown ? std::string(kOutcomeUnknown) : failure.description;
  switch (failure.kind) {
    case HttpFailureKind::connect: return {FailureKind::connect, 0, std::move(description), unknown};
    case HttpFailureKind::body_broke_off: return {FailureKind::body_broke_off, 0, std::move(description), unknown};
    case HttpFailureKind::too_large: return {FailureKind::too_large, 0, std::nullopt, unknown};
    case HttpFailureKind::stalled: return {FailureKind::stalled, 0, std::nullopt, unknown};
  }
  return {FailureKind::connect, 0, std::move(description), unknown};
}

}  // namespace

std::optional<std::string> checked_base_url(std::string_view value) {
  std::string_view url = strip_trailing_slashes(value);
  bool ok = false;
  if (base::starts_with_ignoring_ascii_case(url, "https://")) {
    std::string_view rest = url.substr(8);
    // An "@" could put user info before the real host, and some URL parsers read a backslash as a
    // slash, so neither is accepted anywhere after the scheme.
    ok = !rest.empty() && rest.find_first_of(" \t\r\n@\\") == std::string_view::npos;
  } else if (base::starts_with_ignoring_ascii_case(url, "http://")) {
    std::string_view rest = url.substr(7);
    ok = rest.find_first_of(" \t\r\n@\\") == std::string_view::npos && is_loopback_authority(rest);
  }
  if (!ok) return std::nullopt;
  return std::string(url);
}

std::optional<std::string> versioned_root() {
  const char* value = std::getenv(kBaseUrlVariable);
  // The default skips the check. A refused value gives nothing rather than falling back to the
  // default, so a mistyped setting does not quietly lead to the real service.
  auto url =
      value == nullptr || value[0] == '\0' ? std::optional<std::string>(kDefaultBaseUrl) : checked_base_url(value);
  if (!url) return std::nullopt;
  return *url + "/" + std::string(kApiVersion);
}

std::string web_base_url(const char* variable, const char* default_value) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] == '\0') return default_value;
  return std::string(strip_trailing_slashes(value));
}

Answer::Answer(nlohmann::json value) : value_(std::make_shared<const nlohmann::json>(std::move(value))) {}

// The order of the tests decides the result: blank body, invalid JSON, "error" member, and the
// status last. So {"error":{"message":"x"}} with status 200 is a graph_error with detail "x",
// while [] with status 500 is data or http_status depending on the rule.
std::expected<Answer, Failure> decode_answer(std::string_view body, std::uint16_t status, NonSuccessJson rule) {
  const bool success = status >= 200 && status <= 299;
  if (base::trim_unicode_white_space(body).empty()) {
    if (success) return nlohmann::json(nullptr);
    return std::unexpected(Failure{FailureKind::empty_body, status, std::nullopt});
  }
  auto parsed = base::parse_json(body);
  if (!parsed) return std::unexpected(Failure{FailureKind::not_json, status, std::nullopt});
  if (parsed->is_object()) {
    auto error = parsed->find("error");
    if (error != parsed->end()) {
      Failure failure{FailureKind::graph_error, status, std::nullopt};
      // An "error" that is not an object, or has no string message, still fails the call; the
      // detail just stays unset.
      if (error->is_object()) {
        auto message = error->find("message");
        if (message != error->end() && message->is_string()) failure.detail = message->get<std::string>();
      }
      return std::unexpected(std::move(failure));
    }
  }
  if (!success && rule == NonSuccessJson::failure) {
    return std::unexpected(Failure{FailureKind::http_status, status, std::nullopt});
  }
  return std::move(*parsed);
}

std::expected<Answer, Failure> exchange(HttpClient& http, const HttpRequest& request, NonSuccessJson rule) {
  auto response = http.perform(request);
  if (!response) return std::unexpected(failure_of(response.error()));
  long status = response->status;
  // Has to come before the narrowing casts, which would wrap: 65736 would pass for 200. Being
  // outside 200–299, the 0 counts as no success.
  if (status < 0 || status > std::numeric_limits<std::uint16_t>::max()) status = 0;
  // A valid body is decoded where it lies: a copy of 16 MiB is 16 MiB more.
  if (base::is_valid_utf8(response->body))
    return decode_answer(response->body, static_cast<std::uint16_t>(status), rule);
  return decode_answer(base::utf8_lossy(response->body), static_cast<std::uint16_t>(status), rule);
}

std::string with_outcome(std::string text, const Failure& failure) {
  if (failure.outcome_unknown) {
    text += "; ";
    text += kOutcomeUnknown;
  }
  return text;
}

std::string shared_failure_text(const Failure& failure) {
  const std::string status = std::to_string(failure.status);
  switch (failure.kind) {
    case FailureKind::connect: return "no se pudo conectar con Meta: " + failure.detail.value_or("");
    case FailureKind::body_broke_off: return "no se pudo leer la respuesta de Meta: " + failure.detail.value_or("");
    case FailureKind::too_large: return with_outcome("la respuesta de Meta supera el límite de 16 MiB", failure);
    case FailureKind::stalled:
      return with_outcome("Meta dejó de responder: ningún dato en " + std::to_string(network_stall_seconds()) +
                              " s; se abandonó la llamada",
                          failure);
    case FailureKind::empty_body: return "Meta respondió vacío (HTTP " + status + ")";
    case FailureKind::not_json: return "respuesta inesperada de Meta (HTTP " + status + ")";
    case FailureKind::http_status: return "Meta respondió con un error HTTP " + status;
    case FailureKind::graph_error: break;
  }
  std::string message = failure.detail.value_or("error desconocido");
  if (failure.status == 401 || failure.status == 403) return "token inválido, expirado o sin permisos: " + message;
  return message;
}

namespace {

// An answer with its failure put into the server's own words.
std::expected<Answer, std::string> worded(std::expected<Answer, Failure> answer, std::string (*words)(const Failure&)) {
  if (!answer) return std::unexpected(words(answer.error()));
  return std::move(*answer);
}

}  // namespace

std::expected<Answer, std::string> AnswerPolicy::decode(std::string_view body, std::uint16_t status) const {
  return worded(decode_answer(body, status, rule), words);
}

// Default client settings: TLS verification on, no overall time-out (an
// exchange in which no byte moves for the stall time is given up), the usual
// proxy variables honoured; no redirects (the shared client's policy).
Client::Client(std::optional<std::string> token, const char* not_connected, AnswerPolicy policy)
    : token_(std::move(token)), root_(versioned_root()), not_connected_(not_connected), policy_(policy) {}

std::expected<Client::Endpoint, std::string> Client::endpoint() const {
  if (!token_) return std::unexpected(std::string(not_connected_));
  if (!root_) return std::unexpected(std::string(kBaseUrlRefused));
  // The Endpoint refers to this client's own strings, so it must not be used after the client is
  // moved or destroyed.
  return Endpoint{*root_, *token_};
}

std::expected<Answer, std::string> Client::send(const HttpRequest& request) {
  return worded(exchange(http_, request, policy_.rule), policy_.words);
}

std::expected<Answer, std::string> Client::request(Method method, const GraphPath& path, const Params& params) {
  auto given = endpoint();
  if (!given) return std::unexpected(given.error());
  std::string query = form_urlencode_pairs(params);
  // Checked on the raw parameter names, not on the encoded query, so a value that contains
  // "access_token" does not count.
  const bool has_token =
      std::any_of(params.begin(), params.end(), [](const auto& pair) { return pair.first == "access_token"; });
  if (!has_token) {
    // The "&" is needed only after earlier parameters: "fields=id" becomes
    // "fields=id&access_token=…", while no parameters give "access_token=…" alone.
    if (!query.empty()) query += '&';
    query += "access_token=";
    query += form_urlencode(given->token);
  }

  HttpRequest http_request;
  http_request.method = method_name(method);
  http_request.url = given->root;
  http_request.url += path.text();
  http_request.url += '?';
  http_request.url += query;
  return send(http_request);
}

}  // namespace platform::graph
