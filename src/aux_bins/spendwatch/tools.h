#pragma once
// The twenty spendwatch tools: one handler per tool and the table that lists
// them for the shared loop. Every handler returns a
// tool result built with mcp::text_result / mcp::text_error and never throws.
#include <vector>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/meta_ads_client.h"
#include "mcp/server.h"

namespace spendwatch {

using ToolHandler = nlohmann::json (*)(HttpMetaAds& meta, const nlohmann::json& arguments);

// Reading tools.
nlohmann::json meta_ads_list_accounts(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_list_pages(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_list_campaigns(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_insights(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_insights_advanced(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_roas(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_roas_with_sales(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_compare_periods(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_pacing(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_anomalies(HttpMetaAds& meta, const nlohmann::json& arguments);

// Guarded changes: previews never reach Meta; the applying tools write only
// with "confirm": true.
nlohmann::json meta_ads_preview_budget_update(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_update_budget(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_preview_draft(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_create_draft(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_preview_structure_draft(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_create_structure_draft(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_pause_campaign(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_resume_campaign(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_boost_post(HttpMetaAds& meta, const nlohmann::json& arguments);
nlohmann::json meta_ads_preview_boost_post(HttpMetaAds& meta, const nlohmann::json& arguments);

// The twenty tools in catalogue order, bound to the process's Graph client.
// An unknown name answers "herramienta desconocida: {name}".
std::vector<mcp::Tool> tools(HttpMetaAds& meta);

}  // namespace spendwatch
