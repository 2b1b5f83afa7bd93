#pragma once
// The create calls that several guarded writes share. Everything they create
// is PAUSED.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "aux_bins/spendwatch/meta_ads_client.h"
#include "base/text_or.h"

namespace spendwatch {

// POST /{account}/campaigns with name, objective, status PAUSED, the
// categories as a compact JSON array and, only when given, daily_budget.
// Returns Meta's "id" text unchanged (its characters are not checked here),
// else "Meta no devolvió el id de la campaña creada".
base::TextOr create_paused_campaign(MetaAdsApi& meta, const std::string& account_id, const std::string& name,
                                    const std::string& objective, const std::vector<std::string>& categories,
                                    const std::optional<std::string>& daily_budget);

// The paused ad set of a structure draft or a boosted post.
struct AdSetFields {
  std::string name;
  std::string campaign_id;
  std::string daily_budget;  // budget amount text
  std::string optimization_goal;
  std::vector<std::string> countries;
  std::string page_id;
};
// POST /{account}/adsets with its nine parameters in their fixed order.
GraphResult post_paused_ad_set(MetaAdsApi& meta, const std::string& account_id, const AdSetFields& fields);
// POST /{account}/ads: name, adset_id, creative {"creative_id": …}, status PAUSED.
GraphResult post_paused_ad(MetaAdsApi& meta, const std::string& account_id, const std::string& name,
                           const std::string& ad_set_id, const std::string& creative_id);

}  // namespace spendwatch
