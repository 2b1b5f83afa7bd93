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
#include "aux_bins/spendwatch/input/dates.h"
#include "base/text_or.h"
#include "platform/graph_api.h"
#include "platform/path_segment.h"

namespace spendwatch {

inline constexpr const char* kNotConnected =
    "Meta no está conectado (falta el token de acceso). Conectá Meta Ads/Social desde Halvora primero.";

using platform::GraphPath;
using platform::graph::Method;
using platform::graph::Params;

// A Graph answer or a one-line Spanish error text.
using GraphResult = std::expected<GraphAnswer, std::string>;

// What every report and change asks of Meta; tests put a fake behind it.
class MetaAdsApi {
 public:
  virtual ~MetaAdsApi() = default;
  // One Graph call, parameters in order. Error texts never hold the URL or
  // the token.
  virtual GraphResult request(Method method, const GraphPath& path, const Params& params) = 0;
};

class HttpMetaAds final : public MetaAdsApi {
 public:
  // The token is the one read at start-up; it never changes afterwards.
  explicit HttpMetaAds(std::optional<std::string> token);

  // The access token is appended as the last query pair; POST sends its
  // parameters in the query string with an empty body.
  GraphResult request(Method method, const GraphPath& path, const Params& params) override;

 private:
  platform::graph::Client graph_;
};

// "/{id}" and "/{id}/{edge}". The ids spendwatch sends are identifiers
// already checked (tool arguments, ids in Graph answers), each its own path
// segment unchanged; "." and ".." are no segment, and make no call.
std::expected<GraphPath, std::string> id_path(std::string_view id);
std::expected<GraphPath, std::string> id_path(std::string_view id, GraphPath::Fixed edge);

// GET /{id} and its edges; a path that cannot be built is the call's error.
GraphResult read_object(MetaAdsApi& meta, std::string_view id, const char* fields);
GraphResult post_to(MetaAdsApi& meta, std::string_view id, const Params& params);
GraphResult post_to(MetaAdsApi& meta, std::string_view id, GraphPath::Fixed edge, const Params& params);

// The field lists of GET /{campaign}, one for each read of a campaign.
namespace campaign_fields {
inline constexpr const char* kSnapshot = "id,name,status,effective_status,daily_budget,account_id";  // reports
inline constexpr const char* kBudget = "id,name,status,effective_status,daily_budget";               // budget change
inline constexpr const char* kStatus = "id,name,status,effective_status,objective";                  // pause, resume
inline constexpr const char* kDraft = "id,name,status,effective_status,objective,daily_budget";      // draft read-back
inline constexpr const char* kAccount = "account_id";  // the campaign's account
}  // namespace campaign_fields

// GET /{campaign} with campaign_fields::kSnapshot.
GraphResult fetch_campaign_snapshot(MetaAdsApi& meta, std::string_view campaign_id);

// The fields of insight rows read for a period (totals, days, comparisons).
inline constexpr const char* kPeriodInsightFields =
    "date_start,date_stop,spend,impressions,clicks,actions,action_values,conversion_values,purchase_roas";

// GET /{campaign}/insights: "fields", "time_range" over `range`, then `more`
// in order ("time_increment" = "1" gives one row per day).
GraphResult fetch_insights(MetaAdsApi& meta, std::string_view campaign_id, const char* fields, const DateRange& range,
                           const Params& more = {});

// The account's currency as three upper-case ASCII letters; `account_id` is in "act_" form.
base::TextOr account_currency(MetaAdsApi& meta, const std::string& account_id);

}  // namespace spendwatch
