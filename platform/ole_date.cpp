#include "platform/ole_date.h"

#include <algorithm>
#include <cmath>

namespace quill {

namespace {
// Days from 1899-12-30 to a civil date (proleptic Gregorian), exact for any date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t unixDays = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
  return unixDays + 25569;  // 1970-01-01 is OLE day 25569
}
void CivilFromDays(std::int64_t oleDays, int& y, int& m, int& d) {
  std::int64_t z = oleDays - 25569 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}
// A Date read from a damaged file may be anything: keep it within the years
// 100 to 9999 (NaN as day 0), so no conversion leaves the ranges it computes in.
double Tame(double date) {
  constexpr double kFirst = -657434.0;  // 0100-01-01
  constexpr double kLast = 2958465.0 + 86399.0 / 86400.0;  // 9999-12-31 23:59:59
  if (std::isnan(date)) return 0.0;
  return std::clamp(date, kFirst - 86399.0 / 86400.0, kLast);
}

}  // namespace

double OleDateFromLocal(const LocalDateTime& l) {
  const double days = static_cast<double>(DaysFromCivil(l.year, static_cast<unsigned>(l.month),
                                                        static_cast<unsigned>(l.day)));
  const double fraction = (l.hour * 3600.0 + l.minute * 60.0 + l.second) / 86400.0;
  // Dates before the epoch count the fraction away from day 0, as the format does.
  return days >= 0 ? days + fraction : days - fraction;
}

LocalDateTime LocalFromOleDate(double date) {
  date = Tame(date);
  double dayPart = std::trunc(date);
  double fraction = std::fabs(date - dayPart);
  long long seconds = std::llround(fraction * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    dayPart += date >= 0 ? 1 : -1;
  }
  LocalDateTime l{};
  CivilFromDays(static_cast<std::int64_t>(dayPart), l.year, l.month, l.day);
  l.hour = static_cast<int>(seconds / 3600);
  l.minute = static_cast<int>(seconds / 60 % 60);
  l.second = static_cast<int>(seconds % 60);
  return l;
}

double OleDateFromTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return OleDateFromLocal({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

std::time_t TimeFromOleDate(double date) {
  LocalDateTime l = LocalFromOleDate(date);
  std::tm tm{};
  tm.tm_year = l.year - 1900;
  tm.tm_mon = l.month - 1;
  tm.tm_mday = l.day;
  tm.tm_hour = l.hour;
  tm.tm_min = l.minute;
  tm.tm_sec = l.second;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

std::int64_t OleDayNumber(double date) {
  // The day part of a negative OLE date is its truncation, not its floor.
  return static_cast<std::int64_t>(std::trunc(Tame(date)));
}

}  // namespace quill
