#pragma once
// The comparison of a campaign's current period with the one before it.
#include <string>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/dates.h"

namespace spendwatch {

// One cell: the current value and its change against the previous one.
// A missing value or a zero base gives no percentage at all.
std::string comparison_delta(double current, double previous, bool current_present, bool previous_present);

std::string compare_periods_report(const std::string& campaign_id, const DateRange& current_range,
                                   const DateRange& previous_range, const nlohmann::json& current_answer,
                                   const nlohmann::json& previous_answer);

}  // namespace spendwatch
