#pragma once
// The one client through which spendwatch reaches the Meta Graph API.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aux_bins/spendwatch/graph_values.h"
#include "platform/graph_api.h"

namespace spendwatch {

inline constexpr const char* kNotConnected =
    "Meta no está conectado (falta el token de acceso). Conectá Meta Ads/Social desde Halvora primero.";

// Request parameters: ordered name/value text pairs, sent in this order.
// Structured values (time ranges, targeting, …) are compact JSON text
// (graph_values.h).
using GraphParams = std::vector<std::pair<std::string, std::string>>;
// A Graph answer or a one-line Spanish error text.
using GraphResult = std::expected<GraphAnswer, std::string>;

// What every report and change asks of Meta; tests put a fake behind it.
class MetaAdsApi {
 public:
  virtual ~MetaAdsApi() = default;
  // One Graph call: method "GET" or "POST", a path that begins with "/"
  // ("/me/adaccounts", "/{id}/insights"), parameters in order. Error texts
  // never hold the URL or the token.
  virtual GraphResult request(std::string_view method, std::string_view path, const GraphParams& params) = 0;
};

class HttpMetaAds final : public MetaAdsApi {
 public:
  // The token is the one read at start-up; it never changes afterwards.
  explicit HttpMetaAds(std::optional<std::string> token);

  // The access token is appended as the last query pair; POST sends its
  // parameters in the query string with an empty body.
  GraphResult request(std::string_view method, std::string_view path, const GraphParams& params) override;

 private:
  platform::graph::Client graph_;
};

// Maps one HTTP answer to a Graph answer or an error text: empty bodies, bodies
// that are not JSON, Graph error objects (prefixed for 401/403). JSON without
// an error object is data whatever the status.
GraphResult extract_data(std::string_view body, std::uint16_t status);

// GET /{campaign} with fields id,name,status,effective_status,daily_budget,account_id.
GraphResult fetch_campaign_snapshot(MetaAdsApi& meta, const std::string& campaign_id);

// GET /{campaign}/insights over [since, until] ("YYYY-MM-DD"); with `daily`
// one row per day ("time_increment" = "1").
GraphResult fetch_insights_period(MetaAdsApi& meta, const std::string& campaign_id, const std::string& since,
                                  const std::string& until, bool daily);

// The account's currency as three upper-case ASCII letters; `account_id` is in "act_" form.
std::expected<std::string, std::string> account_currency(MetaAdsApi& meta, const std::string& account_id);

}  // namespace spendwatch
