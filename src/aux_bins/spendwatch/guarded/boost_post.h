#pragma once
// meta_ads_boost_post and its preview-only twin meta_ads_preview_boost_post:
// an existing Page post promoted through a PAUSED campaign, a creative that
// points at the post, a PAUSED ad set and a PAUSED ad.
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "mcp/tool_result.h"
#include "mcp/tool_row.h"

namespace spendwatch {

class MetaAdsApi;

struct BoostInputs {
  std::string account_id;  // "act_" form
  std::string page_id;
  std::string post_id;
  std::string name;  // base name of every object created
  std::string daily_budget;
  std::vector<std::string> countries;
};

// Account, Page, post, base name, a required daily budget (text only) and
// countries; first error wins.
std::expected<BoostInputs, std::string> boost_post_inputs(const nlohmann::json& arguments);

mcp::ToolResult meta_ads_boost_post(MetaAdsApi& meta, const mcp::Confirmable<BoostInputs>& call);
mcp::ToolResult meta_ads_preview_boost_post(const BoostInputs& in);

}  // namespace spendwatch
