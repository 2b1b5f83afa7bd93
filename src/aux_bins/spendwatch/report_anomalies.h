#pragma once
// Daily delivery anomalies: spend far from the average of the days before,
// and an active campaign that delivered nothing on its last day.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/report_period.h"

namespace spendwatch {

inline constexpr const char* kNoAnomalies = "Sin anomalías según este umbral.";

// `threshold_percent` is the smallest deviation (in percent of the previous
// average) that counts; `status` is the campaign's effective status.
std::vector<std::string> anomaly_lines(double threshold_percent, const nlohmann::json& daily_answer,
                                       const std::string& status);

// The lines joined by line breaks, or the no-anomaly sentence.
std::string anomalies_text(const std::vector<std::string>& lines);

std::string anomalies_report(const CampaignPeriod& period, double threshold_percent, const nlohmann::json& daily_answer,
                             const std::string& status);

}  // namespace spendwatch
