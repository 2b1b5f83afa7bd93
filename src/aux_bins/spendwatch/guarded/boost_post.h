#pragma once
// meta_ads_boost_post and its preview-only twin meta_ads_preview_boost_post:
// an existing Page post promoted through a PAUSED campaign, a creative that
// points at the post, a PAUSED ad set and a PAUSED ad.
#include <nlohmann/json_fwd.hpp>

namespace spendwatch {

class HttpMetaAds;

nlohmann::json meta_ads_boost_post(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_preview_boost_post(HttpMetaAds& meta, const nlohmann::json& arguments);

}  // namespace spendwatch
