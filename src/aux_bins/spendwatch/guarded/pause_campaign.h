#pragma once
// meta_ads_pause_campaign and meta_ads_resume_campaign: one status write that
// Meta must confirm, then a read-back reported as it is. The two tools differ
// only in the target status and the words of the preview.
#include <nlohmann/json_fwd.hpp>

#include "mcp/tool_result.h"

namespace spendwatch {

class MetaAdsApi;

mcp::ToolResult meta_ads_pause_campaign(MetaAdsApi& meta, const nlohmann::json& arguments);
mcp::ToolResult meta_ads_resume_campaign(MetaAdsApi& meta, const nlohmann::json& arguments);

}  // namespace spendwatch
