/*
 * Parses budgets with integer arithmetic alone and tells how many minor units a currency has.
 * Budget text passes a digit check, then a range check, and comes back rebuilt from the number,
 * which drops a plus sign and leading zeros.
 */
#include "aux_bins/spendwatch/input/money.h"

#include <array>

#include "base/ascii.h"
#include "base/text_or.h"

namespace spendwatch {
namespace {

constexpr const char* kNotPositive = "daily_budget_minor_units debe ser un entero positivo";
constexpr const char* kOutOfRange = "daily_budget_minor_units debe estar entre 1 y 10000000000";

}  // namespace

base::TextOr parse_budget(std::string_view text) {
  if (text.empty() || text == "+" || text == "-") return std::unexpected(kNotPositive);
  // Only one sign is removed; a second one, or a minus, fails the digit test below.
  if (text.front() == '+') text.remove_prefix(1);
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::unexpected(kNotPositive);
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap silently and a huge number
    // could land inside the allowed range.
    if (value > (UINT64_MAX - digit) / 10) return std::unexpected(kNotPositive);  // beyond 64 bits
    value = value * 10 + digit;
  }
  if (value == 0 || value > kMaxBudgetMinorUnits) return std::unexpected(kOutOfRange);
  return std::to_string(value);
}

std::optional<std::uint32_t> currency_minor_unit_divisor(std::string_view code) {
  static constexpr auto kNoDecimals = std::to_array<std::string_view>(
      {"BIF", "CLP", "DJF", "GNF", "ISK", "JPY", "KMF", "KRW", "PYG", "RWF", "UGX", "VND", "VUV", "XAF", "XOF", "XPF"});
  static constexpr auto kThreeDecimals = std::to_array<std::string_view>({"BHD", "JOD", "KWD", "LYD", "OMR", "TND"});
  if (code.size() != 3) return std::nullopt;
  // The lists match upper case only, so callers must upper-case the code first, as
  // account_currency does.
  for (std::string_view c : kNoDecimals) {
    if (code == c) return 1;
  }
  for (std::string_view c : kThreeDecimals) {
    if (code == c) return 1000;
  }
  for (char c : code) {
    if (!base::is_ascii_alpha(c)) return std::nullopt;
  }
  return 100;
}

}  // namespace spendwatch
