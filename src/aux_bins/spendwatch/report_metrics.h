#pragma once
// Rows of a Graph answer and the performance sums the campaign reports share.
#include <optional>

#include <nlohmann/json.hpp>

namespace spendwatch {

// The "data" list of an answer; an empty list when it is missing or no list.
const nlohmann::json& answer_rows(const nlohmann::json& answer);

// Sums over all rows of one insights answer. Each sum is present when at
// least one row gave a finite value for it; missing values are never zero.
struct PerformanceMetrics {
  std::optional<double> spend;
  std::optional<double> impressions;
  std::optional<double> clicks;
  std::optional<double> purchases;       // purchase actions
  std::optional<double> purchase_value;  // attributed purchase value
};

PerformanceMetrics performance_metrics(const nlohmann::json& answer);

}  // namespace spendwatch
