#pragma once
// meta_ads_list_campaigns: active and paused campaigns of one account, or of
// every account the user manages.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "mcp/tool_result.h"

namespace spendwatch {

class MetaAdsApi;

// One block of campaigns under `label` (an account id or name); budgets in
// minor units exactly as Meta sends them.
std::string format_campaigns(const std::string& label, const nlohmann::json& answer);

mcp::ToolResult meta_ads_list_campaigns(MetaAdsApi& meta, const nlohmann::json& arguments);

}  // namespace spendwatch
