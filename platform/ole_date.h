#pragma once
// Dates as the files store them: days since 1899-12-30 00:00 local time, the
// time of day as the fraction (an OLE automation date).
#include <cstdint>
#include <ctime>

namespace quill {

struct LocalDateTime {
  int year, month, day, hour, minute, second;
};

// Local time of a POSIX time (whole seconds) as an OLE date, and back. A date
// outside the years 100 to 9999 (or NaN, from a damaged file) is read as the
// nearest end of that range (NaN as 1899-12-30).
double OleDateFromTime(std::time_t t);
std::time_t TimeFromOleDate(double date);
double OleDateFromLocal(const LocalDateTime& local);
LocalDateTime LocalFromOleDate(double date);
// The day number of a date: the count of midnights since the epoch; ages are
// differences of day numbers.
std::int64_t OleDayNumber(double date);

}  // namespace quill
