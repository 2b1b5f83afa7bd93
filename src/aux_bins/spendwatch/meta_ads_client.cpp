#include "aux_bins/spendwatch/meta_ads_client.h"

#include "aux_bins/spendwatch/graph_values.h"
#include "base/ascii.h"
#include "base/utf8.h"
#include "mcp/secrets.h"
#include "platform/form_urlencoded.h"
#include "platform/graph_api.h"
#include "platform/http_client.h"

namespace spendwatch {
namespace {

using platform::graph::FailureKind;

// How a failed exchange reads for spendwatch's users: the shared words, but a
// body that breaks off is told by the HTTP client's description alone.
// (An answer outside 2xx without an error object is data here, so the
// http_status kind never reaches this.)
std::string failure_text(const platform::graph::Failure& failure) {
  if (failure.kind == FailureKind::body_broke_off) return failure.detail.value_or("");
  return platform::graph::shared_failure_text(failure);
}

// Where spendwatch parts from postdeck: JSON without an error object is data,
// whatever the status.
constexpr platform::graph::AnswerPolicy kAnswers{platform::graph::NonSuccessJson::data, failure_text};

}  // namespace

HttpMetaAds::HttpMetaAds(std::optional<std::string> token) : graph_(std::move(token), kNotConnected, kAnswers) {
  if (graph_.token()) mcp::remember_secret(*graph_.token());
}

GraphResult HttpMetaAds::request(std::string_view method, std::string_view path, const GraphParams& params) {
  auto endpoint = graph_.endpoint();
  if (!endpoint) return std::unexpected(endpoint.error());

  // spendwatch always sends the user token, as the last query pair.
  platform::QueryPairs pairs(params.begin(), params.end());
  pairs.emplace_back("access_token", endpoint->token);

  platform::HttpRequest http_request;
  http_request.method = std::string(method);
  http_request.url = endpoint->root + std::string(path) + "?" + platform::form_urlencode_pairs(pairs);
  return graph_.send(http_request);
}

GraphResult extract_data(std::string_view body, std::uint16_t status) { return kAnswers.decode(body, status); }

GraphResult fetch_campaign_snapshot(MetaAdsApi& meta, const std::string& campaign_id) {
  return meta.request("GET", "/" + campaign_id,
                      {{"fields", "id,name,status,effective_status,daily_budget,account_id"}});
}

GraphResult fetch_insights_period(MetaAdsApi& meta, const std::string& campaign_id, const std::string& since,
                                  const std::string& until, bool daily) {
  GraphParams params = {
      {"fields", "date_start,date_stop,spend,impressions,clicks,actions,action_values,conversion_values,purchase_roas"},
      {"time_range", time_range_value({since, until})},
  };
  if (daily) params.emplace_back("time_increment", "1");
  return meta.request("GET", "/" + campaign_id + "/insights", params);
}

std::expected<std::string, std::string> account_currency(MetaAdsApi& meta, const std::string& account_id) {
  auto answer = meta.request("GET", "/" + account_id, {{"fields", "currency"}});
  if (!answer) return std::unexpected(answer.error());
  const std::string invalid = "Meta no devolvió una moneda ISO válida para la cuenta";
  auto currency = text_member(*answer, "currency");
  if (!currency) return std::unexpected(invalid);
  std::string code(base::trim_unicode_white_space(*currency));
  if (code.size() != 3) return std::unexpected(invalid);
  for (char& c : code) {
    if (!base::is_ascii_alpha(c)) return std::unexpected(invalid);
    c = base::to_ascii_upper(c);
  }
  return code;
}

}  // namespace spendwatch
