#include "aux_bins/spendwatch/meta_ads_client.h"

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/json_write.h"
#include "mcp/secrets.h"
#include "base/utf8.h"
#include "platform/form_urlencoded.h"
#include "platform/graph_api.h"

namespace spendwatch {
namespace {

using platform::graph::FailureKind;

constexpr const char* kBaseUrlRefused =
    "HALVORA_GRAPH_API_BASE_URL no es válida: debe ser una URL https:// (o http:// hacia 127.0.0.1, "
    "localhost o [::1])";

// How a failed exchange reads for spendwatch's users. libcurl's descriptions
// never hold the URL (which carries the token).
std::string failure_text(const platform::graph::Failure& failure) {
  const std::string status = std::to_string(failure.status);
  switch (failure.kind) {
    case FailureKind::connect: return "no se pudo conectar con Meta: " + failure.detail.value_or("");
    case FailureKind::body_broke_off: return failure.detail.value_or("");  // the description alone
    case FailureKind::too_large: return "la respuesta de Meta supera el límite de 16 MiB";
    case FailureKind::stalled:
      return "Meta dejó de responder: ningún dato en " + std::to_string(platform::network_stall_seconds()) +
             " s; se abandonó la llamada";
    case FailureKind::empty_body: return "Meta respondió vacío (HTTP " + status + ")";
    case FailureKind::not_json: return "respuesta inesperada de Meta (HTTP " + status + ")";
    case FailureKind::http_status: break;  // spendwatch reads such JSON as data
    case FailureKind::graph_error: break;
  }
  std::string message = failure.detail.value_or("error desconocido");
  if (failure.status == 401 || failure.status == 403) return "token inválido, expirado o sin permisos: " + message;
  return message;
}

// spendwatch: JSON without an error object is data, whatever the status.
constexpr auto kNonSuccessJson = platform::graph::NonSuccessJson::data;

}  // namespace

// Default client settings: TLS verification on, no time-outs, the usual
// proxy variables honoured; no redirects (the shared client's policy).
HttpMetaAds::HttpMetaAds(std::optional<std::string> token)
    : token_(std::move(token)), root_(platform::graph::versioned_root()) {
  if (token_) mcp::remember_secret(*token_);
}

GraphResult HttpMetaAds::request(std::string_view method, std::string_view path, const GraphParams& params) {
  if (!token_) return std::unexpected(std::string(kNotConnected));
  if (!root_) return std::unexpected(std::string(kBaseUrlRefused));

  platform::QueryPairs pairs(params.begin(), params.end());
  pairs.emplace_back("access_token", *token_);

  platform::HttpRequest http_request;
  http_request.method = std::string(method);
  http_request.url = *root_ + std::string(path) + "?" + platform::form_urlencode_pairs(pairs);
  // Texts that echo the token are cleaned where every tool result leaves the
  // process (mcp::scrub_secrets), not here.
  return platform::graph::worded(platform::graph::exchange(http_, http_request, kNonSuccessJson), failure_text);
}

GraphResult extract_data(std::string_view body, std::uint16_t status) {
  return platform::graph::worded(platform::graph::decode_answer(body, status, kNonSuccessJson), failure_text);
}

GraphResult fetch_campaign_snapshot(MetaAdsApi& meta, const std::string& campaign_id) {
  return meta.request("GET", "/" + campaign_id, {{"fields", "id,name,status,effective_status,daily_budget,account_id"}});
}

GraphResult fetch_insights_period(MetaAdsApi& meta, const std::string& campaign_id, const std::string& since,
                                  const std::string& until, bool daily) {
  nlohmann::json time_range = {{"since", since}, {"until", until}};
  GraphParams params = {
      {"fields", "date_start,date_stop,spend,impressions,clicks,actions,action_values,conversion_values,purchase_roas"},
      {"time_range", base::to_compact_json(time_range)},
  };
  if (daily) params.emplace_back("time_increment", "1");
  return meta.request("GET", "/" + campaign_id + "/insights", params);
}

std::expected<std::string, std::string> account_currency(MetaAdsApi& meta, const std::string& account_id) {
  auto answer = meta.request("GET", "/" + account_id, {{"fields", "currency"}});
  if (!answer) return std::unexpected(answer.error());
  const std::string invalid = "Meta no devolvió una moneda ISO válida para la cuenta";
  if (!answer->is_object()) return std::unexpected(invalid);
  auto currency = answer->find("currency");
  if (currency == answer->end() || !currency->is_string()) return std::unexpected(invalid);
  std::string code(base::trim_unicode_white_space(currency->get_ref<const std::string&>()));
  if (code.size() != 3) return std::unexpected(invalid);
  for (char& c : code) {
    if (!base::is_ascii_alpha(c)) return std::unexpected(invalid);
    c = base::to_ascii_upper(c);
  }
  return code;
}

}  // namespace spendwatch
