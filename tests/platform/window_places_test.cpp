// Strips of running copies: where a later one stands, and how it learns
// where the earlier ones are. Two WindowPlaces in one process hold their
// slots through open files of their own, as two processes would.
#include "platform/window_places.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

const ScreenRect kScreen{0, 0, 1024, 768};
const ScreenRect kStrip{40, 46, 480, 80};

struct PlaceRow : quilltest::NamedRow {
  ScreenRect wanted;
  std::vector<ScreenRect> others;
  ScreenRect placed;
};

class Placing : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(Placing, StandsClearOfTheOthersOnTheScreen) {
  EXPECT_EQ(PlaceClearOf(GetParam().wanted, GetParam().others, kScreen), GetParam().placed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Placing,
    ::testing::Values(
        PlaceRow{{"AloneWhereWanted"}, kStrip, {}, kStrip},
        PlaceRow{{"BesideAnotherWhereWanted"}, kStrip, {{600, 46, 400, 80}}, kStrip},
        PlaceRow{{"BelowTheFirst"}, kStrip, {kStrip}, {40, 126, 480, 80}},
        PlaceRow{{"BelowTwoInTheirOrder"}, kStrip, {{40, 126, 480, 80}, kStrip}, {40, 206, 480, 80}},
        PlaceRow{{"BelowOneThatWasDragged"}, kStrip, {{300, 60, 480, 80}}, {40, 140, 480, 80}},
        PlaceRow{{"AboveWhenBelowLeavesTheScreen"}, {40, 650, 480, 80}, {{40, 650, 480, 80}}, {40, 570, 480, 80}},
        PlaceRow{{"WhereWantedWhenNeitherFits"}, {0, 0, 480, 768}, {{0, 0, 480, 768}}, {0, 0, 480, 768}}),
    quilltest::RowName());

class Slots : public ::testing::Test {
 protected:
  Slots() {
    ::chmod(dir.path().c_str(), 0700);
    folder = {dir.path(), ""};
  }
  TempDir dir;
  RuntimeFolder folder;
};

TEST_F(Slots, ALaterCopyReadsWhereTheRunningOnesStand) {
  std::optional<WindowPlaces> first(WindowPlaces::Join(folder, "strip"));
  EXPECT_TRUE(first->others().empty());
  first->Record(kStrip);
  std::optional<WindowPlaces> second(WindowPlaces::Join(folder, "strip"));
  EXPECT_EQ(second->others(), std::vector<ScreenRect>{kStrip});
  second->Record({40, 126, 480, 80});
  // The first moved meanwhile: a third sees both where they stand now.
  first->Record({40, 300, 480, 80});
  EXPECT_EQ(WindowPlaces::Join(folder, "strip").others(),
            (std::vector<ScreenRect>{{40, 300, 480, 80}, {40, 126, 480, 80}}));
  // A copy that ended stands for nothing, though its file still says where it stood.
  first.reset();
  EXPECT_EQ(WindowPlaces::Join(folder, "strip").others(), (std::vector<ScreenRect>{{40, 126, 480, 80}}));
}

TEST_F(Slots, WithoutARuntimeFolderNothingIsKnownOrKept) {
  WindowPlaces none = WindowPlaces::Join({"", "XDG_RUNTIME_DIR is not set"}, "strip");
  none.Record(kStrip);
  EXPECT_TRUE(none.others().empty());
  EXPECT_TRUE(WindowPlaces::Join(folder, "strip").others().empty());
}

TEST_F(Slots, ASlotOfAnotherUserIsNeitherReadNorTaken) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  WindowPlaces first = WindowPlaces::Join(folder, "strip");
  first.Record(kStrip);
  ASSERT_EQ(::chown((dir / "strip-0.place").c_str(), 65534, 65534), 0);
  WindowPlaces second = WindowPlaces::Join(folder, "strip");
  EXPECT_TRUE(second.others().empty());
  second.Record({1, 2, 3, 4});
  EXPECT_EQ(ReadFile(dir / "strip-1.place"), "1 2 3 4\n");
}

}  // namespace
}  // namespace quill::testing
