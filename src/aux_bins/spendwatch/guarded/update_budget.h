#pragma once
// meta_ads_update_budget and its preview-only twin meta_ads_preview_budget_update:
// a campaign's daily budget, checked against Meta before the write and read
// back after it.
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "mcp/tool_result.h"
#include "mcp/tool_row.h"

namespace spendwatch {

class MetaAdsApi;

struct BudgetUpdate {
  std::string campaign_id;
  std::string new_budget;                      // budget amount text
  std::optional<std::string> expected_budget;  // the live value the caller saw, normalised
};

// "campaign_id", the new budget, and the expected budget when that key is
// present (a present null fails as missing); first error wins.
std::expected<BudgetUpdate, std::string> update_budget_inputs(const nlohmann::json& arguments);

mcp::ToolResult meta_ads_preview_budget_update(const BudgetUpdate& update);
mcp::ToolResult meta_ads_update_budget(MetaAdsApi& meta, const mcp::Confirmable<BudgetUpdate>& call);

}  // namespace spendwatch
