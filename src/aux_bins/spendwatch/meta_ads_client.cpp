#include "aux_bins/spendwatch/meta_ads_client.h"

#include "mcp/json_line_parser.h"
#include "mcp/json_write.h"
#include "mcp/secrets.h"
#include "mcp/utf8.h"
#include "platform/form_urlencoded.h"
#include "platform/graph_base_url.h"

namespace spendwatch {
namespace {

bool is_blank(std::string_view text) { return mcp::trim_unicode_white_space(text).empty(); }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// How a failed exchange reads, in one place. libcurl's descriptions never
// hold the URL (which carries the token).
std::string failure_text(const platform::HttpFailure& failure) {
  switch (failure.kind) {
    case platform::HttpFailureKind::connect: return "no se pudo conectar con Meta: " + failure.description;
    case platform::HttpFailureKind::body_broke_off: return failure.description;
    case platform::HttpFailureKind::too_large: return "la respuesta de Meta supera el límite de 16 MiB";
    case platform::HttpFailureKind::stalled:
      return "Meta dejó de responder: ningún dato en " + std::to_string(platform::network_stall_seconds()) +
             " s; se abandonó la llamada";
  }
  return failure.description;
}

}  // namespace

// Default client settings: TLS verification on, no time-outs, the usual
// proxy variables honoured; no redirects (the shared client's policy).
HttpMetaAds::HttpMetaAds(std::optional<std::string> token)
    : token_(std::move(token)), base_url_(platform::graph_api_base_url()) {
  if (token_) mcp::remember_secret(*token_);
}

GraphResult HttpMetaAds::request(std::string_view method, std::string_view path, const GraphParams& params) {
  if (!token_) return std::unexpected(std::string(kNotConnected));
  if (!base_url_) return std::unexpected(base_url_.error());

  platform::QueryPairs pairs(params.begin(), params.end());
  pairs.emplace_back("access_token", *token_);

  platform::HttpRequest http_request;
  http_request.method = std::string(method);
  http_request.url = *base_url_ + "/" + kGraphApiVersion + std::string(path) + "?" +
                     platform::form_urlencode_pairs(pairs);

  auto response = http_.perform(http_request);
  // Texts that echo the token are cleaned where every tool result leaves the
  // process (mcp::scrub_secrets), not here.
  if (!response) return std::unexpected(failure_text(response.error()));
  auto status = static_cast<std::uint16_t>(response->status);
  return extract_data(mcp::utf8_lossy(response->body), status);
}

GraphResult extract_data(std::string_view body, std::uint16_t status) {
  const std::string status_text = std::to_string(status);
  if (is_blank(body)) {
    if (status >= 200 && status <= 299) return nlohmann::json(nullptr);
    return std::unexpected("Meta respondió vacío (HTTP " + status_text + ")");
  }
  auto parsed = mcp::parse_json(body);
  if (!parsed) return std::unexpected("respuesta inesperada de Meta (HTTP " + status_text + ")");
  if (parsed->is_object()) {
    auto error = parsed->find("error");
    if (error != parsed->end()) {
      std::string message = "error desconocido";
      if (error->is_object()) {
        auto m = error->find("message");
        if (m != error->end() && m->is_string()) message = m->get<std::string>();
      }
      if (status == 401 || status == 403) message = "token inválido, expirado o sin permisos: " + message;
      return std::unexpected(message);
    }
  }
  return std::move(*parsed);
}

GraphResult fetch_campaign_snapshot(HttpMetaAds& meta, const std::string& campaign_id) {
  return meta.request("GET", "/" + campaign_id, {{"fields", "id,name,status,effective_status,daily_budget,account_id"}});
}

GraphResult fetch_insights_period(HttpMetaAds& meta, const std::string& campaign_id, const std::string& since,
                                  const std::string& until, bool daily) {
  nlohmann::json time_range = {{"since", since}, {"until", until}};
  GraphParams params = {
      {"fields", "date_start,date_stop,spend,impressions,clicks,actions,action_values,conversion_values,purchase_roas"},
      {"time_range", mcp::to_compact_json(time_range)},
  };
  if (daily) params.emplace_back("time_increment", "1");
  return meta.request("GET", "/" + campaign_id + "/insights", params);
}

std::expected<std::string, std::string> account_currency(HttpMetaAds& meta, const std::string& account_id) {
  auto answer = meta.request("GET", "/" + account_id, {{"fields", "currency"}});
  if (!answer) return std::unexpected(answer.error());
  const std::string invalid = "Meta no devolvió una moneda ISO válida para la cuenta";
  if (!answer->is_object()) return std::unexpected(invalid);
  auto currency = answer->find("currency");
  if (currency == answer->end() || !currency->is_string()) return std::unexpected(invalid);
  std::string code(mcp::trim_unicode_white_space(currency->get_ref<const std::string&>()));
  if (code.size() != 3) return std::unexpected(invalid);
  for (char& c : code) {
    if (!is_ascii_letter(c)) return std::unexpected(invalid);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return code;
}

}  // namespace spendwatch
