#pragma once
// ROAS of caller-supplied sales/CRM revenue over Meta's spend.
#include <string>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/report_period.h"
#include "aux_bins/spendwatch/sales_attribution.h"

namespace spendwatch {

// Revenue and Meta's attributed purchase value are reported side by side,
// never added together; different currencies leave the combined ROAS
// unavailable (no exchange rate is applied).
std::string sales_roas_report(const CampaignPeriod& period, const SalesAttribution& sales,
                              const std::string& account_currency, const nlohmann::json& insights_answer);

}  // namespace spendwatch
