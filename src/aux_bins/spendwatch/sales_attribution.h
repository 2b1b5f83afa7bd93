#pragma once
// Revenue that the caller brings from a sales or CRM system, checked against
// the campaign and the exact period of the report before it is used.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "aux_bins/spendwatch/dates.h"

namespace spendwatch {

struct SalesAttribution {
  std::string source;       // trimmed label, shown in the report
  std::string campaign_id;  // equal to the report's campaign
  std::string period_start;
  std::string period_end;
  std::string currency;  // three upper-case ASCII letters
  double revenue = 0;    // major units of `currency`, zero or more
  std::optional<std::int64_t> orders;
};

// Where revenue from outside Meta comes from.
class SalesAttributionAdapter {
 public:
  virtual ~SalesAttributionAdapter() = default;
  virtual std::expected<SalesAttribution, std::string> fetch(const nlohmann::json& arguments,
                                                             const std::string& campaign_id,
                                                             const DateRange& period) const = 0;
};

// Takes the payload from the "sales_attribution" argument of the tool call.
class InlineSalesAttributionAdapter final : public SalesAttributionAdapter {
 public:
  std::expected<SalesAttribution, std::string> fetch(const nlohmann::json& arguments, const std::string& campaign_id,
                                                     const DateRange& period) const override;
};

}  // namespace spendwatch
