#pragma once
// meta_ads_list_pages: the Facebook Pages of the connected user.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "mcp/tool_result.h"
#include "mcp/tool_row.h"

namespace spendwatch {

class MetaAdsApi;

// One line per Page, with the linked Instagram username when there is one.
std::string pages_report(const nlohmann::json& answer);

mcp::ToolResult meta_ads_list_pages(MetaAdsApi& meta, const mcp::NoInputs& inputs);

}  // namespace spendwatch
