#include "aux_bins/spendwatch/guarded/paused_objects.h"

#include <nlohmann/json.hpp>


#include "aux_bins/spendwatch/input/answer_values.h"
#include "base/json_write.h"

namespace spendwatch {

std::expected<std::string, std::string> create_paused_campaign(MetaAdsApi& meta, const std::string& account_id,
                                                               const std::string& name, const std::string& objective,
                                                               const std::vector<std::string>& categories,
                                                               const std::optional<std::string>& daily_budget) {
  GraphParams params = {
      {"name", name},
      {"objective", objective},
      {"status", "PAUSED"},
      {"special_ad_categories", base::to_compact_json(nlohmann::json::array_t(categories.begin(), categories.end()))},
  };
  if (daily_budget) params.emplace_back("daily_budget", *daily_budget);
  auto answer = meta.request("POST", "/" + account_id + "/campaigns", params);
  if (!answer) return std::unexpected(answer.error());
  auto id = text_member(*answer, "id");
  if (!id) return std::unexpected("Meta no devolvió el id de la campaña creada");
  return *id;
}

nlohmann::json targeting_json(const std::vector<std::string>& countries) {
  nlohmann::json geo_locations = nlohmann::json::object();
  geo_locations["countries"] = countries;
  nlohmann::json targeting = nlohmann::json::object();
  targeting["facebook_positions"] = nlohmann::json::array({"feed"});
  targeting["geo_locations"] = std::move(geo_locations);
  targeting["instagram_positions"] = nlohmann::json::array({"stream"});
  targeting["publisher_platforms"] = nlohmann::json::array({"facebook", "instagram"});
  return targeting;
}

GraphResult post_paused_ad_set(MetaAdsApi& meta, const std::string& account_id, const AdSetFields& fields) {
  nlohmann::json promoted_object = nlohmann::json::object();
  promoted_object["page_id"] = fields.page_id;
  const GraphParams params = {
      {"name", fields.name},
      {"campaign_id", fields.campaign_id},
      {"daily_budget", fields.daily_budget},
      {"billing_event", "IMPRESSIONS"},
      {"optimization_goal", fields.optimization_goal},
      {"bid_strategy", "LOWEST_COST_WITHOUT_CAP"},
      {"status", "PAUSED"},
      {"targeting", base::to_compact_json(targeting_json(fields.countries))},
      {"promoted_object", base::to_compact_json(promoted_object)},
  };
  return meta.request("POST", "/" + account_id + "/adsets", params);
}

GraphResult post_paused_ad(MetaAdsApi& meta, const std::string& account_id, const std::string& name,
                           const std::string& ad_set_id, const std::string& creative_id) {
  nlohmann::json creative = nlohmann::json::object();
  creative["creative_id"] = creative_id;
  const GraphParams params = {
      {"name", name},
      {"adset_id", ad_set_id},
      {"creative", base::to_compact_json(creative)},
      {"status", "PAUSED"},
  };
  return meta.request("POST", "/" + account_id + "/ads", params);
}

}  // namespace spendwatch
