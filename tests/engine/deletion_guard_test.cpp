// The protected names: built-in patterns, the user's names from the store,
// the two option flags, and the filter form used by the preview.
#include "engine/deletion_guard.h"

#include <gtest/gtest.h>

#include "engine/working_list.h"
#include "platform/errors.h"
#include "settings/protected_names.h"
#include "settings/settings_store.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

// The order counts, since whole lists are compared element by element.
const std::vector<std::string> kBuiltIn{"*.vbx", "*.ocx", "*.cpl", "*.vxd", "*.sys",
                                        "*.reg", "*.drv", "*.dll", "*.com", "*.exe"};

class DeletionGuardTest : public ::testing::Test {
 protected:
  // The names are the keys of the section, and the value is only filler. The section is removed
  // first so that names of an earlier case don't linger; an empty list therefore leaves no section
  // at all.
  void SetUserNames(const std::vector<std::string>& names) {
    store.RemoveSection("Quillsweep", "NonFilenames");
    for (const std::string& name : names) store.WriteSetting("Quillsweep", "NonFilenames", name, "reason");
  }
  // The first list is taken by value, so the caller's list is not changed.
  std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // Must be declared before the store, whose path is built from it. Destruction runs in reverse,
  // so the store goes before its directory.
  testing::TempDir dir;
  SettingsStore store{dir / "settings.sqlite3"};
};

// User names come in the order they were written, not sorted: Zeta.txt stays ahead of #*.log. The
// built-in patterns follow them.
TEST_F(DeletionGuardTest, ListsHoldUserNamesFirstThenBuiltIns) {
  EXPECT_EQ(std::vector<std::string>(kBuiltInPatterns.begin(), kBuiltInPatterns.end()), kBuiltIn);
  struct Case {
    const char* name;
    std::vector<std::string> user;
    bool includeUser, includeSystem;
    std::vector<std::string> list;
  } cases[] = {
      {"no section", {}, true, true, kBuiltIn},
      {"both, in store order", {"Zeta.txt", "#*.log"}, true, true, Join({"Zeta.txt", "#*.log"}, kBuiltIn)},
      {"built-ins whatever the user names", {"a.txt"}, false, true, kBuiltIn},
      {"user only", {"a.txt", "b"}, true, false, {"a.txt", "b"}},
      {"neither", {"a.txt"}, false, false, {}},
  };
  for (const Case& c : cases) {
    SetUserNames(c.user);
    EXPECT_EQ(BuildProtectedList(ReadProtectedNames(store), c.includeUser, c.includeSystem), c.list) << c.name;
  }
}

// A flag of -1 lifts its own group only, so setup.exe stays protected by a user name even when the
// built-ins are lifted. Only the part after the last slash is matched, and case is ignored in both
// name and pattern. In #*.log the # takes one digit and the star the rest, possibly nothing:
// 2009.log and 1.log match, a.log doesn't.
TEST_F(DeletionGuardTest, FlagsChooseWhatProtectsAFile) {
  struct Case {
    const char* name;
    std::vector<std::string> user;
    std::int16_t ignoreUser, ignoreSystem;
    std::string path;
    bool isProtected;
  } cases[] = {
      {"program", {}, 0, 0, "/opt/setup.exe", true},
      {"upper case program", {}, 0, 0, "/opt/SETUP.EXE", true},
      {"library", {}, 0, 0, "a.DLL", true},
      {"driver", {}, 0, 0, "/x/x.sys", true},
      {"extension inside the name", {}, 0, 0, "/t/readme.exe.bak", false},
      {"bare extension word", {}, 0, 0, "/t/exe", false},
      {"text", {}, 0, 0, "/t/a.txt", false},
      {"only the name counts", {}, 0, 0, "/tmp/dir.exe/file.txt", false},
      {"digit pattern", {"#*.log"}, 0, 0, "/var/2009.log", true},
      {"digit pattern, one digit", {"#*.log"}, 0, 0, "1.log", true},
      {"digit pattern, letter", {"#*.log"}, 0, 0, "/var/a.log", false},
      {"capital user pattern", {"*.TXT"}, 0, 0, "/t/a.txt", true},
      {"capital user pattern, capital name", {"*.TXT"}, 0, 0, "/t/A.TXT", true},
      {"user name, full path", {"readme.txt"}, 0, 0, "/tmp/readme.txt", true},
      {"user lifted", {"a.txt"}, -1, 0, "/t/a.txt", false},
      {"user lifted, built-in stays", {"a.txt"}, -1, 0, "/t/setup.exe", true},
      {"system lifted", {}, 0, -1, "/t/setup.exe", false},
      {"system lifted, user stays", {"setup.exe"}, 0, -1, "/t/setup.exe", true},
      {"both lifted", {"a.txt"}, -1, -1, "/t/setup.exe", false},
      {"both lifted, user name", {"a.txt"}, -1, -1, "/t/a.txt", false},
  };
  for (const Case& c : cases) {
    SetUserNames(c.user);
    const ProtectedList patterns = ChooseProtection(ReadProtectedNames(store), c.ignoreUser, c.ignoreSystem);
    EXPECT_EQ(IsProtected(c.path, patterns), c.isProtected) << c.name;
    // The matcher prepared from the list must agree with the direct call in every case.
    EXPECT_EQ(ProtectedMatcher(patterns).IsProtected(c.path), c.isProtected) << c.name;
  }
  // With both groups lifted there is no list at all, rather than an empty one, and IsProtected
  // accepts that as protecting nothing.
  EXPECT_EQ(ChooseProtection(ReadProtectedNames(store), -1, -1), std::nullopt);
}

// The same store is used for both checks, so names kept from the first read would make the second
// one fail.
TEST_F(DeletionGuardTest, UserNamesAreReadAnewAtEveryCall) {
  SetUserNames({});
  EXPECT_FALSE(IsProtected("/t/keep.me", ChooseProtection(ReadProtectedNames(store), 0, 0)));
  SetUserNames({"keep.me"});
  EXPECT_TRUE(IsProtected("/t/keep.me", ChooseProtection(ReadProtectedNames(store), 0, 0)));
}

TEST_F(DeletionGuardTest, FilterFormComparesWholeLowerCasedRows) {
  struct Case {
    const char* name;
    std::vector<std::string> user;
    bool includeUser, includeSystem;
    std::vector<std::string> rows, left;
  } cases[] = {
      {"built-ins", {}, false, true, {"a.exe", "b.txt", "c.dll"}, {"b.txt"}},
      {"rows lower-cased", {}, false, true, {"/t/A.EXE", "/t/b.txt"}, {"/t/b.txt"}},
      {"capital pattern removes nothing", {"*.TXT"}, true, false, {"/t/a.txt", "/t/A.TXT"}, {"/t/a.txt", "/t/A.TXT"}},
      {"bare name does not cover a path", {"readme.txt"}, true, true, {"/tmp/readme.txt"}, {"/tmp/readme.txt"}},
      {"leading star covers a path", {"*readme.txt"}, true, true, {"/tmp/readme.txt", "/tmp/a"}, {"/tmp/a"}},
      {"star removes every row", {"*"}, true, false, {"/a", "/b", "/c"}, {}},
      {"nothing asked for", {"*"}, false, false, {"/a.exe", "/b"}, {"/a.exe", "/b"}},
  };
  for (const Case& c : cases) {
    SetUserNames(c.user);
    WorkingList rows;
    for (const std::string& row : c.rows) rows.Append(row);
    // Passing the rows makes the call remove matching entries from them in place, besides
    // returning the list.
    const auto list = BuildProtectedList(ReadProtectedNames(store), c.includeUser, c.includeSystem, &rows);
    EXPECT_EQ(rows.Entries(), c.left) << c.name;
    // With neither group asked for, the stored star is not applied: the list is empty and the rows
    // stay untouched.
    if (!c.includeUser && !c.includeSystem) {
      EXPECT_TRUE(list.empty()) << c.name;
    }
  }
}

// The patterns are parsed once, yet a malformed user pattern still raises only
// for a name that reaches it: one an earlier pattern protects is unaffected.
TEST_F(DeletionGuardTest, MalformedUserPatternRaisesOnlyWhenReached) {
  // The order matters: *.keep has to be tried before the malformed pattern for the cases below to
  // differ.
  SetUserNames({"*.keep", "bad["});
  const ProtectedList patterns = ChooseProtection(ReadProtectedNames(store), 0, 0);
  // Building the matcher must not raise, even though it already holds the malformed pattern.
  const ProtectedMatcher matcher(patterns);
  EXPECT_TRUE(IsProtected("/t/a.keep", patterns));
  EXPECT_TRUE(matcher.IsProtected("/t/a.keep"));
  // This name fails *.keep, so the search goes on to the malformed pattern and raises.
  EXPECT_THROW(IsProtected("/t/a.txt", patterns), QuillError);
  EXPECT_THROW(matcher.IsProtected("/t/a.txt"), QuillError);

  // Without rows no pattern is ever compared, so the malformed one goes unnoticed.
  WorkingList empty;
  EXPECT_NO_THROW(BuildProtectedList(ReadProtectedNames(store), true, true, &empty));
  WorkingList covered;
  covered.Append("/t/a.keep");
  EXPECT_NO_THROW(BuildProtectedList(ReadProtectedNames(store), true, true, &covered));
  // The row was removed by *.keep and so never met the malformed pattern.
  EXPECT_EQ(covered.Count(), 0u);
  WorkingList reached;
  reached.Append("/t/a.txt");
  EXPECT_THROW(BuildProtectedList(ReadProtectedNames(store), true, true, &reached), QuillError);
}

}  // namespace
}  // namespace quill
