#pragma once
// Texts of the basic, advanced and purchase-ROAS reports of one campaign.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/report_period.h"

namespace spendwatch {

inline constexpr const char* kNoActivity = "Sin actividad registrada en este periodo.";
inline constexpr const char* kRoasNotReported = "no disponible (Meta no devolvió valor de compra)";

// Spend, impressions, clicks and CTR of the first row, as Meta's texts.
std::string basic_insights_report(const CampaignPeriod& period, const nlohmann::json& answer);

struct AdvancedQuery {
  std::string level;                    // campaign, adset or ad
  std::optional<std::string> breakdown;  // age, gender, …
  std::string time_increment;           // "1" or "all_days"
};

// One line per row with reach, frequency, costs, conversions and ROAS.
std::string format_advanced_insights(const CampaignPeriod& period, const AdvancedQuery& query,
                                     const nlohmann::json& answer);

// Purchase value and ROAS of the first row, never estimated.
std::string roas_report(const CampaignPeriod& period, const nlohmann::json& answer);

}  // namespace spendwatch
