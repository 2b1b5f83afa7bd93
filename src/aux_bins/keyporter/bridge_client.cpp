#include "aux_bins/keyporter/bridge_client.h"

#include <nlohmann/json.hpp>

#include "aux_bins/keyporter/bridge_url.h"
#include "aux_bins/keyporter/discovery.h"
#include "base/diag_log.h"
#include "base/json_read.h"
#include "base/json_write.h"
#include "base/text_or.h"
#include "base/utf8.h"
#include "mcp/secrets.h"

namespace keyporter {
namespace {

// The token goes into a header line: a line break in it would let the
// discovery file smuggle further headers into the request.
bool is_header_value(std::string_view value) {
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

// How a lost reply to a POST reads, in place of the HTTP client's
// description: the broker may have carried the request out (filed the
// approval, made the call), so the user should look before trying again.
constexpr const char* kOutcomeUnknown =
    "the request was sent in full but no complete reply came back; the broker may have carried it out: "
    "check before trying again";

// How a failed exchange reads, in one place.
std::string transport_failure(const platform::Url& url, const platform::HttpFailure& failure) {
  const std::string description = failure.outcome_unknown ? kOutcomeUnknown : failure.description;
  const std::string outcome = failure.outcome_unknown ? std::string("; ") + kOutcomeUnknown : "";
  switch (failure.kind) {
    case platform::HttpFailureKind::connect:
      return "error sending request for url (" + url.href() + "): " + description;
    case platform::HttpFailureKind::body_broke_off: return "request or response body error: " + description;
    case platform::HttpFailureKind::too_large: return "broker response is larger than 16 MiB" + outcome;
    case platform::HttpFailureKind::stalled:
      return "broker stopped answering: no data for " + std::to_string(platform::network_stall_seconds()) +
             " s; the request was abandoned" + outcome;
  }
  return description;
}

base::TextOr bridge_call(const std::string& method, std::string_view path, const nlohmann::json* body) {
  auto discovery = read_discovery();
  if (!discovery) return std::unexpected(discovery.error());
  auto url = local_bridge_url(*discovery, path);
  if (!url) {
    // Not the address itself: a base URL may carry user info.
    if (base::diag::enabled() && url.error() == kNotLoopback) {
      base::diag::write("refused", {{"reason", "broker-not-loopback"}});
    }
    return std::unexpected(url.error());
  }
  // Whatever this call prints (a refusal, an echo in a 2xx reply) is cleaned
  // of the token where the tool result leaves the process. The token may
  // change on every call, so only this call's is held: a rotating token does
  // not pile up in memory.
  mcp::remember_call_secret(discovery->token);
  if (!is_header_value(discovery->token)) {
    return std::unexpected("Halvora app bridge token is not a valid header value");
  }

  platform::HttpRequest request;
  request.method = method;
  request.url = url->href();  // exactly what passed the loopback check
  request.headers.push_back({"Authorization", "Bearer " + discovery->token});
  if (body != nullptr) {
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = base::to_compact_json(*body);
  }

  // A client per call: nothing (connections, cookies) outlives the call. The
  // broker is local, so proxy settings never apply; like every client, it
  // follows no redirect, which could carry the bearer token away from the
  // address we checked.
  platform::HttpClientOptions options;
  options.use_environment_proxy = false;
  platform::HttpClient client(options);
  auto response = client.perform(request);
  if (!response) return std::unexpected(transport_failure(*url, response.error()));
  auto answer = broker_answer(*response);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return base::to_compact_json(*answer);
}

}  // namespace

std::expected<nlohmann::json, std::string> broker_answer(const platform::HttpResponse& response) {
  if (!base::is_valid_utf8(response.body)) {
    return std::unexpected("error decoding response body: invalid UTF-8");
  }
  auto value = base::parse_json(response.body);
  if (!value) return std::unexpected("error decoding response body: " + value.error());
  if (response.status >= 200 && response.status <= 299) return std::move(*value);
  if (value->is_object()) {
    auto reason = value->find("error");
    if (reason != value->end() && reason->is_string()) return std::unexpected(reason->get<std::string>());
  }
  return std::unexpected(kBrokerRejected);
}

base::TextOr bridge_get(std::string_view path) { return bridge_call("GET", path, nullptr); }

base::TextOr bridge_post(std::string_view path, const nlohmann::json& body) { return bridge_call("POST", path, &body); }

}  // namespace keyporter
