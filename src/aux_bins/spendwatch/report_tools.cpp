// Placeholders of the reading tools; they make no Graph call.
#include "aux_bins/spendwatch/tools.h"

#include "mcp/tool_result.h"

namespace spendwatch {

// Both parameters are left unnamed because nothing is read from them: a call with missing or
// malformed arguments gets the same error text as a correct one.
nlohmann::json meta_ads_list_accounts(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_list_accounts is not available yet");
}

nlohmann::json meta_ads_list_pages(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_list_pages is not available yet");
}

// The result is an error and not an empty list, so a caller cannot take it for an account without
// campaigns.
nlohmann::json meta_ads_list_campaigns(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_list_campaigns is not available yet");
}

nlohmann::json meta_ads_insights(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_insights is not available yet");
}

nlohmann::json meta_ads_insights_advanced(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_insights_advanced is not available yet");
}

nlohmann::json meta_ads_roas(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_roas is not available yet");
}

nlohmann::json meta_ads_roas_with_sales(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_roas_with_sales is not available yet");
}

// report_trend_tools.cpp defines a function with this same name and signature, as it does for
// meta_ads_pacing and meta_ads_anomalies. A program may contain one definition of each, so link
// either that one or this one; replacing a placeholder means removing it here.
nlohmann::json meta_ads_compare_periods(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_compare_periods is not available yet");
}

nlohmann::json meta_ads_pacing(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_pacing is not available yet");
}

nlohmann::json meta_ads_anomalies(HttpMetaAds& /*meta*/, const nlohmann::json& /*arguments*/) {
  return mcp::text_error("meta_ads_anomalies is not available yet");
}

}  // namespace spendwatch
