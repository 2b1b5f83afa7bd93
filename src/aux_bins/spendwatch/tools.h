#pragma once
// The twenty spendwatch tools: one handler per tool, the catalogue and the
// dispatch table from exact tool name to handler. Every handler returns a
// tool result built with mcp::text_result / mcp::text_error and never throws.
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/meta_ads_client.h"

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

struct ToolEntry {
  std::string_view name;
  ToolHandler handler;
  nlohmann::json (*descriptor)();  // {name, description, inputSchema}
};

// The twenty tools in catalogue order.
std::span<const ToolEntry> tool_table();

// The tools/list catalogue, built anew on each call.
nlohmann::json tool_definitions();

// Runs the tool named exactly `name`, or "herramienta desconocida: {name}".
// Arguments that are not an object are passed on as an empty object.
nlohmann::json call_tool(HttpMetaAds& meta, const std::string& name, const nlohmann::json& arguments);

}  // namespace spendwatch
