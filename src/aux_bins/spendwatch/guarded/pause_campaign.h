#pragma once
// meta_ads_pause_campaign and meta_ads_resume_campaign: one status write that
// Meta must confirm, then a read-back reported as it is. The two tools differ
// only in the target status and the words of the preview.
#include <expected>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/text_or.h"
#include "mcp/tool_result.h"
#include "mcp/tool_row.h"

namespace spendwatch {

class MetaAdsApi;

// "campaign_id" by required_identifier: the inputs of both tools.
base::TextOr status_change_inputs(const nlohmann::json& arguments);

mcp::ToolResult meta_ads_pause_campaign(MetaAdsApi& meta, const mcp::Confirmable<std::string>& call);
mcp::ToolResult meta_ads_resume_campaign(MetaAdsApi& meta, const mcp::Confirmable<std::string>& call);

}  // namespace spendwatch
