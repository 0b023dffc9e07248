// The configured folder's own path: links and folders of other users never
// steer it. Root's run against a user's tree, and a user's run against
// another's, on one tree made by root and handed out to a throw-away user.
#include "platform/trusted_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "support/named_row.h"
#include "support/temp_dir.h"
#include "support/throwaway_user.h"

namespace quill {
namespace {

using testing::MakeDirs;
using testing::TempDir;
using testing::ThrowAwayUser;
using testing::WriteFile;

// A uid no account has: "another user" for the rule, who never runs anything.
constexpr uid_t kStranger = 3999999;

// What a run as the given user gets for path, as text: the folder it opened, or why not.
std::string Opened(const std::string& path) {
  const TrustedFolder folder = OpenTrustedFolder(path);
  struct stat st {};
  if (folder.opened() && fstat(folder.fd.get(), &st) == 0) return "opened " + std::to_string(st.st_ino);
  if (folder.refused()) return "refused " + folder.refusal.Japanese();
  return "error " + std::to_string(folder.error);
}

struct Tree {
  std::string t;  // the temporary folder all of it is in
  uid_t user;
  std::string operator/(const std::string& name) const { return t + "/" + name; }
};

struct TrustCase : quilltest::NamedRow {
  bool asUser;           // run as the throw-away user; otherwise as root
  const char* path;      // below the tree
  std::function<std::string(const Tree&)> expected;
};

std::string FolderAt(const Tree& tree, const char* target) {
  struct stat st {};
  lstat((tree / target).c_str(), &st);
  return "opened " + std::to_string(st.st_ino);
}
std::string Refused(const Tree& tree, const char* component, const std::string& why) {
  return "refused 「" + (tree / component) + "」を信頼できないため、このフォルダは処理しません: " + why;
}
const char* const kLinkOfOtherUser = "他のユーザーのリンクです";
std::string OwnerDiffers(const Tree& tree, uid_t owner, const char* before, uid_t ownerBefore) {
  return "持ち主（uid " + std::to_string(owner) + "）が、手前の「" + (tree / before) + "」の持ち主（uid " +
         std::to_string(ownerBefore) + "）と違います";
}

class TrustedPath : public ::testing::TestWithParam<TrustCase> {};

TEST_P(TrustedPath, FollowsOnlyWhatTheUserOrRootPutInTheWay) {
  const TrustCase& c = GetParam();
  ThrowAwayUser user;
  if (!user.available()) GTEST_SKIP() << user.reason();
  TempDir temp;
  ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
  const Tree tree{temp.path(), user.uid()};
  // The user's home, with a folder of their own, their own link to their
  // folder elsewhere, their link to a victim folder of root's, their link to
  // a folder of someone else's beside it, and that folder.
  MakeDirs(tree / "home/own");
  MakeDirs(tree / "data/dl");
  MakeDirs(tree / "home/shared");
  WriteFile(tree / "victim/sub/precious", "root's");
  ASSERT_EQ(symlink((tree / "data/dl").c_str(), (tree / "home/Downloads").c_str()), 0);
  ASSERT_EQ(symlink((tree / "victim").c_str(), (tree / "home/evil").c_str()), 0);
  ASSERT_EQ(symlink("shared", (tree / "home/tothem").c_str()), 0);
  for (const char* mine : {"home", "home/own", "data/dl", "home/Downloads", "home/evil", "home/tothem"})
    user.Own(tree / mine);
  ASSERT_EQ(lchown((tree / "home/shared").c_str(), kStranger, kStranger), 0);
  // Root's own things: a link to the home, a folder holding someone else's
  // folder, someone else's link in it, a loop, a file.
  ASSERT_EQ(symlink((tree / "home").c_str(), (tree / "rootlink").c_str()), 0);
  MakeDirs(tree / "srv/theirs");
  ASSERT_EQ(lchown((tree / "srv/theirs").c_str(), kStranger, kStranger), 0);
  ASSERT_EQ(symlink((tree / "victim").c_str(), (tree / "srv/strangerlink").c_str()), 0);
  ASSERT_EQ(lchown((tree / "srv/strangerlink").c_str(), kStranger, kStranger), 0);
  ASSERT_EQ(symlink("loop", (tree / "loop").c_str()), 0);
  WriteFile(tree / "file", "");

  const std::string path = tree / c.path;
  const std::string got = c.asUser ? user.RunAs([&] { return Opened(path); }) : Opened(path);
  EXPECT_EQ(got, c.expected(tree));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrustedPath,
    ::testing::Values(
        TrustCase{{"RootRunEntersAUsersOwnFolder"}, false, "home/own",
                  [](const Tree& t) { return FolderAt(t, "home/own"); }},
        TrustCase{{"RootRunRefusesAUsersLinkAsTheFolder"}, false, "home/evil",
                  [](const Tree& t) { return Refused(t, "home/evil", kLinkOfOtherUser); }},
        TrustCase{{"RootRunRefusesAUsersLinkOnTheWay"}, false, "home/evil/sub",
                  [](const Tree& t) { return Refused(t, "home/evil", kLinkOfOtherUser); }},
        TrustCase{{"RootRunNeverFollowsAUsersLinkEvenToTheirOwnFolder"}, false, "home/Downloads",
                  [](const Tree& t) { return Refused(t, "home/Downloads", kLinkOfOtherUser); }},
        TrustCase{{"RootRunFollowsRootsLink"}, false, "rootlink/own",
                  [](const Tree& t) { return FolderAt(t, "home/own"); }},
        TrustCase{{"AUsersOwnLinkInTheirHomeKeepsWorking"}, true, "home/Downloads",
                  [](const Tree& t) { return FolderAt(t, "data/dl"); }},
        TrustCase{{"AUserRunRefusesAnotherUsersLink"}, true, "srv/strangerlink",
                  [](const Tree& t) { return Refused(t, "srv/strangerlink", kLinkOfOtherUser); }},
        TrustCase{{"NoStepFromOneUsersFolderIntoAnothers"}, false, "home/shared",
                  [](const Tree& t) { return Refused(t, "home/shared", OwnerDiffers(t, kStranger, "home", t.user)); }},
        TrustCase{{"NorThroughTheUsersOwnLink"}, true, "home/tothem",
                  [](const Tree& t) {
                    return Refused(t, "home/shared", OwnerDiffers(t, kStranger, "home/tothem", t.user));
                  }},
        TrustCase{{"RootsFoldersMayHoldAnyonesFolder"}, true, "srv/theirs",
                  [](const Tree& t) { return FolderAt(t, "srv/theirs"); }},
        TrustCase{{"DotsAreStepsLikeAnyOther"}, true, "home/own/../own",
                  [](const Tree& t) { return FolderAt(t, "home/own"); }},
        TrustCase{{"AMissingFolderIsNoRefusal"}, false, "nowhere",
                  [](const Tree&) { return "error " + std::to_string(ENOENT); }},
        TrustCase{{"AFileIsNoFolder"}, false, "file", [](const Tree&) { return "error " + std::to_string(ENOTDIR); }},
        TrustCase{{"ALinkLoopEnds"}, false, "loop", [](const Tree&) { return "error " + std::to_string(ELOOP); }}),
    quilltest::RowName());

}  // namespace
}  // namespace quill
