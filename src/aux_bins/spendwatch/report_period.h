#pragma once
// The campaign and period a report is about.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/dates.h"

namespace spendwatch {

struct CampaignPeriod {
  std::string campaign_id;
  std::int64_t days = 0;   // the clamped day count
  DateRange range;         // `days` days ending today (UTC)
  std::int64_t today = 0;  // the day number `range` ends on, read once from the clock
};

// "últimos {days} días ({since} a {until})"
inline std::string last_days_phrase(const CampaignPeriod& period) {
  return "últimos " + std::to_string(period.days) + " días (" + period.range.since + " a " + period.range.until + ")";
}

// "campaign_id" by required_identifier.
std::expected<std::string, std::string> campaign_id_argument(const nlohmann::json& arguments);

// campaign_id_argument, "days" clamped (else `default_days`),
// and the period ending today.
std::expected<CampaignPeriod, std::string> campaign_period(const nlohmann::json& arguments, std::int64_t default_days);

// The equally long period that ends the day before `period` starts, from the
// same clock reading, so that the two never overlap or leave a gap.
DateRange previous_period(const CampaignPeriod& period);

// The "time_range" parameter: {"since":…,"until":…} as compact JSON.
std::string time_range_param(const DateRange& range);

// A report as a tool result: the text, or the error text as an error result.
nlohmann::json report_result(const std::expected<std::string, std::string>& report);

}  // namespace spendwatch
