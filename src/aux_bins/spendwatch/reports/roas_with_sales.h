#pragma once
// meta_ads_roas_with_sales: ROAS of revenue that the caller brings from a
// sales or CRM system over Meta's spend. The payload is checked against the
// campaign and the exact period of the report before it is used.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "aux_bins/spendwatch/input/dates.h"
#include "aux_bins/spendwatch/reports/common.h"
#include "mcp/tool_result.h"

namespace spendwatch {

class MetaAdsApi;

struct SalesAttribution {
  std::string source;       // trimmed label, shown in the report
  std::string campaign_id;  // equal to the report's campaign
  std::string period_start;
  std::string period_end;
  std::string currency;  // three upper-case ASCII letters
  double revenue = 0;    // major units of `currency`, zero or more
  std::optional<std::int64_t> orders;
};

// The "sales_attribution" argument, checked member by member in a fixed
// order (the first failing check decides the message).
std::expected<SalesAttribution, std::string> sales_attribution(const nlohmann::json& arguments,
                                                               const std::string& campaign_id, const DateRange& period);

// The tool's inputs: "campaign_id", then "sales_attribution" present, "days",
// then the payload by sales_attribution; first error wins.
struct SalesRoasInputs {
  CampaignPeriod period;
  SalesAttribution sales;
};
std::expected<SalesRoasInputs, std::string> roas_with_sales_inputs(const nlohmann::json& arguments);

// Revenue and Meta's attributed purchase value are reported side by side,
// never added together; different currencies leave the combined ROAS
// unavailable (no exchange rate is applied).
std::string sales_roas_report(const CampaignPeriod& period, const SalesAttribution& sales,
                              const std::string& account_currency, const nlohmann::json& insights_answer);

mcp::ToolResult meta_ads_roas_with_sales(MetaAdsApi& meta, const SalesRoasInputs& inputs);

}  // namespace spendwatch
