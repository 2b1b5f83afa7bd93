/*
 * Creates campaigns, ad sets and ads through post_to, with the status fixed to PAUSED in each
 * parameter list rather than taken from the caller. The objects depend on each other by id, so a
 * caller creates the campaign first, then the ad set, then the ad.
 */
#include "aux_bins/spendwatch/guarded/paused_objects.h"

#include "aux_bins/spendwatch/graph_values.h"
#include "base/text_or.h"

namespace spendwatch {

base::TextOr create_paused_campaign(MetaAdsApi& meta, const std::string& account_id, const std::string& name,
                                    const std::string& objective, const std::vector<std::string>& categories,
                                    const std::optional<std::string>& daily_budget) {
  Params params = {
      {"name", name},
      {"objective", objective},
      {"status", "PAUSED"},
      {"special_ad_categories", text_list_value(categories)},
  };
  // Without a budget the key is left out altogether, not sent as empty text.
  if (daily_budget) params.emplace_back("daily_budget", *daily_budget);
  auto answer = post_to(meta, account_id, "campaigns", params);
  if (!answer) return std::unexpected(answer.error());
  auto id = text_member(*answer, "id");
  // Meta has answered without an error by now, so this text does not prove that no campaign was
  // created.
  if (!id) return std::unexpected("Meta no devolvió el id de la campaña creada");
  return *id;
}

// Hands back Meta's whole answer, unlike create_paused_campaign, so the caller has to take the new
// id out of it. The budget is sent unconditionally here.
GraphResult post_paused_ad_set(MetaAdsApi& meta, const std::string& account_id, const AdSetFields& fields) {
  const Params params = {
      {"name", fields.name},
      {"campaign_id", fields.campaign_id},
      {"daily_budget", fields.daily_budget},
      {"billing_event", "IMPRESSIONS"},
      {"optimization_goal", fields.optimization_goal},
      {"bid_strategy", "LOWEST_COST_WITHOUT_CAP"},
      {"status", "PAUSED"},
      {"targeting", targeting_value(fields.countries)},
      {"promoted_object", promoted_page_value(fields.page_id)},
  };
  return post_to(meta, account_id, "adsets", params);
}

// The ad set and the creative are given by id, so both must exist before this call.
GraphResult post_paused_ad(MetaAdsApi& meta, const std::string& account_id, const std::string& name,
                           const std::string& ad_set_id, const std::string& creative_id) {
  const Params params = {
      {"name", name},
      {"adset_id", ad_set_id},
      {"creative", creative_reference_value(creative_id)},
      {"status", "PAUSED"},
  };
  return post_to(meta, account_id, "ads", params);
}

}  // namespace spendwatch
