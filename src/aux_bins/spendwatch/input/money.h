#pragma once
// Budgets are whole minor units carried as decimal text, never as floating point.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/text_or.h"

namespace spendwatch {

inline constexpr std::uint64_t kMaxBudgetMinorUnits = 10000000000ULL;

// Optional "+", ASCII digits (leading zeros allowed), within 1..10000000000;
// the result has no sign and no leading zeros ("+007" gives "7").
base::TextOr parse_budget(std::string_view text);

// Minor units per major unit of a currency code: 1, 100, 1000, or nothing.
std::optional<std::uint32_t> currency_minor_unit_divisor(std::string_view code);

}  // namespace spendwatch
