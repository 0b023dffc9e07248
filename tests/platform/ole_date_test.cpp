/*
 * Checks the conversion between OLE dates, local calendar time and POSIX time. An OLE date is a
 * double counting days from 1899-12-30, with the time of day as its fraction. Tables of known
 * values test the calendar side, including dates before day 0 and damaged values. The POSIX side
 * depends on the time zone, so those tests set TZ through the FixedZone fixture, which puts the
 * old value back.
 */
#include "platform/ole_date.h"
#include "support/named_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quill {
namespace {

struct KnownDate : quilltest::NamedRow {
  LocalDateTime local;
  double ole;
};

class OleDateKnown : public ::testing::TestWithParam<KnownDate> {};

// The way back starts from the expected number and not from the computed one, so each direction is
// tested by itself.
TEST_P(OleDateKnown, ConvertsBothWays) {
  const auto& c = GetParam();
  EXPECT_DOUBLE_EQ(OleDateFromLocal(c.local), c.ole);
  const LocalDateTime back = LocalFromOleDate(c.ole);
  EXPECT_EQ(back.year, c.local.year);
  EXPECT_EQ(back.month, c.local.month);
  EXPECT_EQ(back.day, c.local.day);
  EXPECT_EQ(back.hour, c.local.hour);
  EXPECT_EQ(back.minute, c.local.minute);
  EXPECT_EQ(back.second, c.local.second);
}

// Before day 0 the fraction still counts forward from midnight: 1899-12-29 06:00 is day -1 with a
// quarter day, written -1.25 and not -0.75. The last two rows are the ends of the range.
INSTANTIATE_TEST_SUITE_P(
    Dates, OleDateKnown,
    ::testing::Values(KnownDate{"Epoch", {1899, 12, 30, 0, 0, 0}, 0.0},
                      KnownDate{"FirstOfJanuary1900", {1900, 1, 1, 0, 0, 0}, 2.0},
                      KnownDate{"PosixEpoch", {1970, 1, 1, 0, 0, 0}, 25569.0},
                      KnownDate{"Today", {2026, 12, 20, 0, 0, 0}, 46376.0},
                      KnownDate{"TodayAtSixInTheMorning", {2026, 12, 20, 6, 0, 0}, 46376.25},
                      KnownDate{"LeapDay", {2024, 2, 29, 18, 0, 0}, 45351.75},
                      KnownDate{"DayBeforeEpochAtSix", {1899, 12, 29, 6, 0, 0}, -1.25},
                      KnownDate{"TwoDaysBeforeEpochInTheEvening", {1899, 12, 28, 18, 0, 0}, -2.75},
                      KnownDate{"FirstDayOfYear100", {100, 1, 1, 0, 0, 0}, -657434.0},
                      KnownDate{"LastDayOfYear9999", {9999, 12, 31, 0, 0, 0}, 2958465.0}),
    quilltest::RowName());

// The day is the date cut towards zero: -1.25 gives -1, where rounding down would give -2.
TEST(OleDayNumber, CountsMidnightsOnBothSidesOfTheEpoch) {
  struct Row {
    const char* name;
    double date;
    std::int64_t day;
  } rows[] = {
      {"MorningOfToday", 46376.25, 46376},
      {"LastSecondOfToday", 46376.0 + 86399.0 / 86400.0, 46376},
      {"DayBeforeEpoch", -1.25, -1},  // the fraction counts away from day 0
      {"EpochDay", 0.5, 0},
  };
  for (const auto& row : rows) EXPECT_EQ(OleDayNumber(row.date), row.day) << row.name;
}

// NaN becomes day 0, and values out of range stop at the nearest end. Minus infinity gives hour 23
// because the lowest date is the last moment of day -657434, its fraction counting away from zero.
TEST(OleDate, ADamagedDateIsReadAsTheNearestRepresentableOne) {
  struct Row {
    const char* name;
    double date;
    int year, month, day, hour;
    std::int64_t dayNumber;
  } rows[] = {
      {"NotANumber", std::nan(""), 1899, 12, 30, 0, 0},
      {"FarFuture", 1e300, 9999, 12, 31, 23, 2958465},
      {"MinusInfinity", -HUGE_VAL, 100, 1, 1, 23, -657434},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const LocalDateTime l = LocalFromOleDate(r.date);
    EXPECT_EQ(l.year, r.year);
    EXPECT_EQ(l.month, r.month);
    EXPECT_EQ(l.day, r.day);
    EXPECT_EQ(l.hour, r.hour);
    EXPECT_EQ(OleDayNumber(r.date), r.dayNumber);
  }
}

// Runs with a fixed TZ and restores the caller's afterwards.
class FixedZone : public ::testing::Test {
 protected:
  // tzset makes the C library take up the new TZ, which localtime_r need not do by itself.
  void Use(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  void SetUp() override {
    // Copied, since the pointer from getenv may not survive the next setenv.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  // Runs after a failed assertion too, so a zone does not leak into later tests.
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was not set at all, which differs from TZ set to an empty string.
  std::optional<std::string> saved_;
};

TEST_F(FixedZone, PosixTimeIsReadInLocalTime) {
  Use("JST-9");
  // POSIX writes the offset with the sign reversed, so JST-9 is nine hours ahead of UTC. Time 0 is
  // 09:00 on day 25569 there, and 9/24 is 0.375.
  EXPECT_DOUBLE_EQ(OleDateFromTime(0), 25569.375);
  // 2026-12-20 00:00 JST is 2026-12-19 15:00 UTC.
  EXPECT_DOUBLE_EQ(OleDateFromTime(1797692400), 46376.0);
  EXPECT_EQ(TimeFromOleDate(46376.0), 1797692400);
}

// A second is about 0.0000116 of a day and has no exact double, so the way back must round and not
// cut.
TEST_F(FixedZone, WholeSecondsSurviveARoundTrip) {
  for (const char* tz : {"UTC0", "JST-9", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    Use(tz);
    // A spread of moments from 1971 to 2037, summer and winter, odd seconds.
    for (std::time_t t = 31536000 + 17; t < 2145916800; t += 7776000 + 3607) {
      ASSERT_EQ(TimeFromOleDate(OleDateFromTime(t)), t) << tz << " at " << t;
    }
  }
}

}  // namespace
}  // namespace quill
