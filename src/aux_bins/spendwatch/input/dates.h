#pragma once
// Report periods: whole UTC days, both ends included, as "YYYY-MM-DD".
#include <cstdint>
#include <string>

namespace spendwatch {

struct DateRange {
  std::string since;
  std::string until;
};

// Days since 1970-01-01 by the wall clock (UTC); 0 before 1970.
std::int64_t today_day_number();
// The proleptic Gregorian date of a day number (days-to-civil).
std::string civil_date(std::int64_t day_number);

// `days` days ending `offset` days before `today` (a day number):
// until = today - offset; since = until - days + 1.
DateRange date_range_with_offset_from(std::int64_t today, std::int64_t days, std::int64_t offset);

}  // namespace spendwatch
