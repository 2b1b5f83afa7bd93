/*
 * Finds the rows of a Graph answer and adds up their performance figures for the reports.
 * performance_metrics goes through answer_rows, so a malformed answer gives sums that are all
 * absent, not an error.
 */
#include "aux_bins/spendwatch/report_metrics.h"

#include <cmath>

#include "aux_bins/spendwatch/numbers.h"

namespace spendwatch {
namespace {

void add_finite(std::optional<double>& sum, std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return;
  // The first finite value starts the sum: 10, missing and 5 give 15, a lone 0 gives 0, and no
  // values leave it absent.
  sum = sum ? *sum + *value : *value;
}

}  // namespace

const nlohmann::json& answer_rows(const nlohmann::json& answer) {
  // Static so that the returned reference stays valid. In the normal case the reference points
  // into `answer`, which must outlive it.
  static const nlohmann::json no_rows = nlohmann::json::array();
  if (!answer.is_object()) return no_rows;
  auto data = answer.find("data");
  if (data == answer.end() || !data->is_array()) return no_rows;
  return *data;
}

PerformanceMetrics performance_metrics(const nlohmann::json& answer) {
  PerformanceMetrics metrics;
  for (const auto& row : answer_rows(answer)) {
    add_finite(metrics.spend, numeric_member(row, "spend"));
    add_finite(metrics.impressions, numeric_member(row, "impressions"));
    add_finite(metrics.clicks, numeric_member(row, "clicks"));
    add_finite(metrics.purchases, action_value(row, "actions"));
    add_finite(metrics.purchase_value, purchase_value(row));
  }
  return metrics;
}

}  // namespace spendwatch
