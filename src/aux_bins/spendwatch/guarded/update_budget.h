#pragma once
// meta_ads_update_budget and its preview-only twin meta_ads_preview_budget_update:
// a campaign's daily budget, checked against Meta before the write and read
// back after it.
#include <nlohmann/json_fwd.hpp>

namespace spendwatch {

class HttpMetaAds;

nlohmann::json meta_ads_preview_budget_update(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_update_budget(HttpMetaAds& meta, const nlohmann::json& arguments);

}  // namespace spendwatch
