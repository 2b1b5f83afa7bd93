/*
 * Turns the wall clock into a UTC day number and day numbers into date text. A report period is
 * computed as plain day arithmetic first, and only its two ends go through civil_date.
 */
#include "aux_bins/spendwatch/input/dates.h"

#include <chrono>

namespace spendwatch {
namespace {

std::string padded(std::int64_t value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

}  // namespace

std::int64_t today_day_number() {
  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (seconds < 0) return 0;
  return static_cast<std::int64_t>(seconds) / 86400;
}

// Howard Hinnant's days-to-civil conversion (proleptic Gregorian calendar).
std::string civil_date(std::int64_t day_number) {
  // Shifts the origin to 0000-03-01, so a leap day falls at the end of a counted year. Day 0 gives
  // era 4, yoe 369, doy 306, mp 10, hence 1970-01-01.
  std::int64_t z = day_number + 719468;
  // Division truncates toward zero, so negative days are shifted first to round down.
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t year = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a March-based year, so they belong to the next civil year.
  if (month <= 2) ++year;
  return padded(year, 4) + "-" + padded(month, 2) + "-" + padded(day, 2);
}

DateRange date_range_with_offset_from(std::int64_t today, std::int64_t days, std::int64_t offset) {
  std::int64_t until = today - offset;
  std::int64_t since = until - days + 1;
  return {civil_date(since), civil_date(until)};
}

}  // namespace spendwatch
