// What the language guides (docs/LANGUAGE.md, docs/LANGUAGE.ja.md) promise
// about a run, checked against the folder stage itself:
// - every recipe of both guides, on one fixture tree with links, named pipes,
//   read-only files, case twins and dates on either side of midnight, against
//   what the guide's words select, computed here without the program's code;
// - every statement of the guides, as a row that quotes both guides, so that
//   changing the words or the behaviour fails the row.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engine/code_text.h"
#include "folder_stage_fixture.h"
#include "platform/clock.h"
#include "engine/log_summary.h"
#include "run/dry_run.h"
#include "run/log_sink.h"
#include "run/run_driver.h"
#include "run/run_news.h"
#include "support/bind_mount.h"
#include "support/file_flags.h"
#include "support/language_guide.h"
#include "support/named_row.h"
#include "support/scripted_interaction.h"
#include "support/tsv_rows.h"

namespace quill::testing {
namespace {

// --- The fixture tree ------------------------------------------------------

constexpr int kNoon = 12 * 3600;
// Together with the clock of the tree, twenty seconds after midnight, this makes the sharpest case
// for counting midnights: a file of age 1 at this time is only 30 seconds old, yet one midnight
// lies in between.
constexpr int kBeforeMidnight = 24 * 3600 - 10;  // 23:59:50
// The other side of the same midnight: with age 0 the file was modified ten seconds before now and
// counts as 0 days old.
constexpr int kAfterMidnight = 10;               // 00:00:10
constexpr off_t kMiB = 1024 * 1024;

// Link, FolderLink and Dangling are all symbolic links and differ in what they point to: a file, a
// folder with a file inside, or a path that does not exist.
enum class Kind { File, Folder, Link, FolderLink, Dangling, Pipe };
// What happens to a node after the earlier runs saw it.
enum class Change { None, Grows, Touched, OwnerWrite /* taken away or given back */, OthersRead };

// The tables fill this with designated initializers, which must follow the order of declaration.
// Moving a field therefore breaks the rows that name it together with its neighbours, and a new
// field needs a default to keep the rows short.
struct Node {
  std::string path;  // below the folder ("../x" lies beside it)
  Kind kind = Kind::File;
  // A negative age puts the modification in the future: -3 is three days after now.
  int age = 10;       // midnights between its modification and now (links: the link's own)
  int at = kNoon;     // the time of day of that modification, in seconds
  off_t size = 1;     // of a file
  bool readOnly = false;
  std::optional<int> seen{};  // first seen by a run that many days before now, at 23:59:50; none: arrives now
  Change change = Change::None;
  int flags = 0;  // FS_IMMUTABLE_FL, FS_APPEND_FL: set last, once the tree is made
};

// The local time of a day before now (2026-06-15) at a second of that day,
// by the calendar alone.
std::time_t DayTime(int daysBefore, int secondOfDay) {
  // The result depends on the TZ in force at the call, so the same arguments name another instant
  // once a test has switched zones. The fixture sets UTC0 before it first calls this.
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 5;
  // The day may fall to zero or below, and mktime carries it into earlier months: 30 days before
  // gives June -15, which is May 16. Seconds are carried into hours and minutes in the same way.
  t.tm_mday = 15 - daysBefore;
  t.tm_sec = secondOfDay;
  // Lets mktime find out for itself whether daylight saving time applies on that day.
  t.tm_isdst = -1;
  return std::mktime(&t);
}
// Twenty seconds after midnight: the dates of the tree fall on either side of it.
std::time_t TreeNow() { return DayTime(0, 20); }

// Sets a variable for the length of a scope, or removes it when the value is null, and puts the
// earlier state back at the end. A variable that did not exist is unset again rather than left
// empty. Nested uses must end in reverse order, as scopes do.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string, because the pointer from getenv may no longer hold the old value once
    // setenv has changed the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
    // The C library keeps the zone it last read from TZ, so it is told to read it again, here and
    // after restoring. For other variables the call has no effect.
    tzset();
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
    tzset();
  }

 private:
  // Kept as a bare pointer, so the name must outlive the object; the callers here pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// The clock of the tests: set by hand, or a second later at each reading, so
// that a run crosses midnight while it works.
class GuideClock : public Clock {
 public:
  // While ticking, a reading returns the present value and then moves on, so the first reading
  // still gives exactly the time that was set.
  std::time_t Now() override { return ticking ? now++ : now; }
  std::uint32_t TickCount() override { return 0; }
  std::time_t now = TreeNow();
  bool ticking = false;
};

struct Options {
  bool subfolderFiles = false;
  bool deleteSubfolders = false;
  bool ignoreUser = false;
  bool ignoreSystem = false;
};

// An entry directly in the folder gives an empty string, which ends the loops that climb from a
// path to its ancestors: t/u/b.tmp gives t/u, then t, then nothing.
std::string Parent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
// Without a slash rfind gives npos, and adding 1 wraps it round to 0, so the whole path is the
// name.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Everything below dir, never through a link: what "left alone" compares.
std::set<std::string> Below(const std::string& dir) {
  // The iterator does not follow links to folders unless told to. The paths are kept without dir
  // in front, and only their presence is compared, not what the files hold.
  std::set<std::string> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    paths.insert(e.path().string().substr(dir.size()));
  return paths;
}

// Ties the steps of a test together: Compile turns lines into a folder's code, Prepare builds the
// tree with its history, RunNow runs the stage on it, and Gone says what disappeared. Prepare has
// to come before RunNow and needs the compiled code, because the earlier looks at the tree run
// that same program.
class GuideRun : public FolderStageTest {
 protected:
  GuideRun() { SetClock(&clock_); }
  ~GuideRun() override {
    // The clock is a member and is about to be destroyed, so the program must stop pointing at it
    // first.
    SetClock(nullptr);
    // An immutable or append-only file cannot be unlinked. This body runs before the temporary
    // folders of the base class are destroyed, so the flags are off when the tree is removed.
    for (const auto& [path, flags] : flagged_) SetFileFlags(path, flags, false);  // so the tree can go
  }

  // A line the compiler objects to would show up as a message in the scripted interaction.
  // Expecting none keeps a mistyped program from passing for one that rightly selects nothing.
  FolderCode Compile(const std::vector<std::string>& lines, const Options& o) {
    ScriptedInteraction ui;
    FolderCode code = CompileProgram(folder_, o.subfolderFiles ? kTrue : kFalse, o.deleteSubfolders ? kTrue : kFalse,
                                     o.ignoreUser ? kTrue : kFalse, o.ignoreSystem ? kTrue : kFalse, lines, ui);
    EXPECT_TRUE(ui.shown().empty()) << "a line is refused";
    return code;
  }

  // A link points at a target of its own outside the folder: an old, large file, or a folder.
  std::string TargetOf(const Node& n) const {
    // Slashes become underscores so that the targets lie side by side in one folder: sub/x.tmp
    // points to sub_x.tmp. Two links whose paths differ only in that character would share a
    // target. Expected also uses the length of this string as the size of the link.
    std::string flat = n.path;
    std::replace(flat.begin(), flat.end(), '/', '_');
    return n.kind == Kind::Dangling ? "/nonexistent/quill-guide/" + flat : outside_ / flat;
  }

  // The assertions inside leave only this method, not the test that called it; the failure is
  // recorded and the caller goes on.
  void Make(const Node& n) {
    const std::string path = folder_ + "/" + n.path;
    MakeDirs(Parent(path));
    const std::time_t modified = DayTime(n.age, n.at);
    switch (n.kind) {
      // Returns before the date is set, so the age and time of a folder node have no effect.
      case Kind::Folder: MakeDirs(path); return;
      case Kind::File:
        WriteFile(path, "");
        ASSERT_EQ(::truncate(path.c_str(), n.size), 0);  // sparse: large files cost nothing
        // The write permission goes after the size is set, since truncate needs it.
        if (n.readOnly) {
          ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        }
        break;
      case Kind::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
      case Kind::Link:
        // The target is 60 MiB and 400 days old while the link itself is short and has the node's
        // date. A filter that judged the target would therefore choose differently:
        // fresh-link.tmp, aged 0, would pass for an old temporary file.
        WriteFile(TargetOf(n), "");
        ASSERT_EQ(::truncate(TargetOf(n).c_str(), 60 * kMiB), 0);
        SetModified(TargetOf(n), DayTime(400, kNoon));
        ASSERT_EQ(::symlink(TargetOf(n).c_str(), path.c_str()), 0);
        break;
      case Kind::FolderLink:
        // Gives the linked folder an old file that a *.tmp pattern would match, so that entering
        // the link has something to delete. RunNow would then notice that it is missing.
        WriteFile(TargetOf(n) + "/inner.tmp", "");
        SetModified(TargetOf(n) + "/inner.tmp", DayTime(400, kNoon));
        [[fallthrough]];
      case Kind::Dangling: ASSERT_EQ(::symlink(TargetOf(n).c_str(), path.c_str()), 0); break;
    }
    // Comes last because making and resizing a file set its modification time to the real present.
    SetModified(path, modified);
  }

  // Plays the changes that happen between the last earlier look and the run. The node must already
  // exist. Only Grows leaves the switch for the line at the end; the other cases return with the
  // modification time as they want it.
  void Apply(const Node& n) {
    const std::string path = folder_ + "/" + n.path;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    switch (n.change) {
      case Change::None: return;
      // One byte is enough to change the size, whatever it was. Truncating also moves the
      // modification time, which is then set back so that the size is the sole difference.
      case Change::Grows: ASSERT_EQ(::truncate(path.c_str(), st.st_size + 1), 0); break;
      // Moves the modification one day further back and leaves the size alone: a file of age 10
      // becomes one of age 11.
      case Change::Touched: SetModified(path, DayTime(n.age + 1, n.at)); return;
      // The exclusive or flips the owner's write bit, so one case serves both directions: 0644
      // becomes 0444 and 0444 becomes 0644. The mask drops the file type bits that lstat delivers
      // with the mode.
      case Change::OwnerWrite: ASSERT_EQ(::chmod(path.c_str(), (st.st_mode ^ S_IWUSR) & 07777), 0); return;
      // Takes away the others' read permission, 0644 to 0640, and leaves the owner's write bit as
      // it was. The guides say that such a change does not restart the first-seen date.
      case Change::OthersRead: ASSERT_EQ(::chmod(path.c_str(), st.st_mode & ~S_IROTH & 07777), 0); return;
    }
    SetModified(path, DayTime(n.age, n.at));  // only the size changed
  }

  // Builds the tree as time goes by: the nodes seen earliest first, each group
  // looked at by the program at 23:59:50 of its day (as a run or a preview
  // would, recording first-seen dates), then the changes, then the nodes that
  // arrive now. The clock is left at now.
  void Prepare(const std::vector<Node>& tree, const FolderCode& code) {
    // Sorted from the largest number down, so the earliest day comes first. Nodes seen 100, 90 and
    // 89 days ago give three rounds in that order, each adding its nodes to those already there.
    std::set<int, std::greater<>> days;
    for (const Node& n : tree)
      if (n.seen) days.insert(*n.seen);
    for (int day : days) {
      for (const Node& n : tree)
        if (n.seen == day) Make(n);
      // The clock goes to that day before the program looks, so the dates recorded in the
      // first-seen store are those of the day and not of the run under test.
      clock_.now = DayTime(day, kBeforeMidnight);
      WorkingLists lists;
      WorkingList result;
      // Works out the lists and leaves the files in place; the result is dropped. What remains is
      // the effect on the first-seen store. A program without a first-seen filter gives this round
      // nothing to record.
      RunProgram(code, lists, result, folder_, nullptr, env_);
    }
    // The changes wait until the last look is over. Made earlier, a change would be recorded by
    // one of those looks and the run would no longer meet it as new.
    for (const Node& n : tree)
      if (n.seen) Apply(n);
    for (const Node& n : tree)
      if (!n.seen) Make(n);
    // Flags come after everything is made, because an immutable folder takes no new entries:
    // frozen/inner.tmp must exist before frozen is locked.
    for (const Node& n : tree) {
      if (!n.flags) continue;
      // The skip returns from this method only, so a caller whose tree has flags must check
      // IsSkipped before going on. A node is noted for the destructor once its flags are really
      // set.
      if (!SetFileFlags(folder_ + "/" + n.path, n.flags, true)) GTEST_SKIP() << "chattr flags are not supported here";
      flagged_.emplace_back(folder_ + "/" + n.path, n.flags);
    }
    clock_.now = TreeNow();
  }

  // The run of the folder stage; the log it wrote.
  std::vector<LogEntry> RunNow(const FolderCode& code, bool configured = false) {
    // Taken before the run so that the targets of links can be compared afterwards. A run that
    // followed a link and deleted there would leave this set smaller.
    const auto outsideBefore = Below(outside_.path());
    // Configure appends the folder's code to the program directory. A caller that has already done
    // so for a dry run says so, or the folder would be listed twice.
    if (!configured) Configure(code);
    auto log = Process(folder_);
    EXPECT_EQ(Below(outside_.path()), outsideBefore) << "a run reached outside the folder";
    return log;
  }

  // The nodes and the folders holding them that are gone.
  std::set<std::string> Gone(const std::vector<Node>& tree) const {
    // Folders that exist merely because a node lies in them are reported too, found by climbing
    // from the node. With t/u/b.tmp as the one node, a fully emptied tree gives t, t/u and
    // t/u/b.tmp.
    std::set<std::string> gone;
    for (const Node& n : tree) {
      if (!Exists(folder_ + "/" + n.path)) gone.insert(n.path);
      // A node beside the folder has no ancestors below it, so the climb is left out; the node
      // itself was checked above.
      if (n.path.rfind("../", 0) == 0) continue;
      for (std::string p = Parent(n.path); !p.empty(); p = Parent(p))
        if (!Exists(folder_ + "/" + p)) gone.insert(p);
    }
    return gone;
  }

  ScopedEnv zone_{"TZ", "UTC0"};  // before the clock, which reads the calendar of the tree
  GuideClock clock_;
  TempDir outside_;
  // Lies in the work folder of the base class, which is constructed before these members. Nodes
  // written as ../x land beside it, still inside the temporary folder.
  std::string folder_ = Work("folder");
  std::vector<std::pair<std::string, int>> flagged_;
};

// --- The recipes -----------------------------------------------------------

// One tree for every recipe: each recipe must leave the others' files alone
// unless its words choose them too.
const std::vector<Node>& RecipeTree() {
  // Built once and shared by the recipes, so an entry added for one must be judged by the words of
  // the others too. Many entries sit just at a limit: a.tmp, aged 30 at 23:59:50, and a.TMP, aged
  // 29 at 00:00:10, were modified only 20 seconds apart, and a limit of 30 days parts them.
  static const std::vector<Node> tree{
      // temporary files, with the kinds of entry a folder can hold
      {.path = "a.tmp", .age = 30, .at = kBeforeMidnight},
      {.path = "a.TMP", .age = 29, .at = kAfterMidnight},
      {.path = "b.temp", .age = 45},
      {.path = "c.Temp", .age = 31},
      {.path = "ro.tmp", .age = 40, .readOnly = true},
      {.path = ".hidden.tmp", .age = 40},
      {.path = "future.tmp", .age = -3},
      {.path = "link.tmp", .kind = Kind::Link, .age = 60},
      {.path = "fresh-link.tmp", .kind = Kind::Link, .age = 0},
      {.path = "dirlink.tmp", .kind = Kind::FolderLink, .age = 35},
      {.path = "dangling.tmp", .kind = Kind::Dangling, .age = 50},
      {.path = "pipe.tmp", .kind = Kind::Pipe, .age = 31, .size = 0},
      {.path = "folder.tmp/inner.txt", .age = 100},
      {.path = "sub/c.tmp", .age = 50},
      {.path = ".cache/d.tmp", .age = 50},
      // installers, first seen by earlier runs
      {.path = "tool.deb", .seen = 90},
      {.path = "Tool.DEB", .seen = 90},
      {.path = "App.AppImage", .seen = 100},
      {.path = "game.run", .seen = 89},
      {.path = "setup.exe", .seen = 100},
      {.path = "fresh.deb"},
      {.path = "locked.rpm", .seen = 100, .change = Change::OwnerWrite},
      {.path = "shared.rpm", .seen = 100, .change = Change::OthersRead},
      {.path = "grown.msi", .seen = 100, .change = Change::Grows},
      {.path = "installer.deb", .kind = Kind::Link, .seen = 100},
      {.path = "sub/deep.deb", .seen = 100},
      // caches
      {.path = "big.bin", .age = 20, .size = 60 * kMiB},
      {.path = "small.bin", .age = 100, .size = 1024},
      {.path = "sub/huge.dat", .age = 15, .size = 100 * kMiB},
      {.path = "sub/fresh.dat", .age = 3, .size = 80 * kMiB},
      {.path = ".cache/big", .age = 14, .at = kAfterMidnight, .size = 50 * kMiB},
      {.path = ".cache/just-under", .age = 30, .size = 50 * kMiB - 1},
      // rotated logs
      {.path = "app.log"},
      {.path = "app.log.1"},
      {.path = "app.log.2.gz"},
      {.path = "app.log.3"},
      {.path = "app.log.4"},
      {.path = "app.log.5.gz"},
      {.path = "APP.LOG.6"},
      {.path = "app.log.[1-3]"},
      {.path = "other.log.9"},
      {.path = "sub/app.log.7"},
      // editor backups
      {.path = "notes.txt~", .age = 2},
      {.path = "a.bak", .age = 5},
      {.path = "B.BAK", .age = 1, .at = kAfterMidnight},
      {.path = "today.bak", .age = 0, .at = kAfterMidnight},
      {.path = "#draft#", .age = 3},
      {.path = "#notes", .age = 3},
      {.path = ".main.c.swp", .age = 2},
      {.path = "sub/x.c~", .age = 10},
      {.path = "main.c", .age = 10},
      // names to keep
      {.path = "keep-me.txt"},
      {.path = "KEEP.txt"},
      {.path = "README"},
      {.path = "sub/readme"},
      {.path = "sub/keepsake.jpg"},
      {.path = "old/c.txt"},
      {.path = "empty/deeper", .kind = Kind::Folder},
      // empty files
      {.path = "empty.txt", .size = 0},
      {.path = ".hidden-empty", .size = 0},
      {.path = "ro-empty", .size = 0, .readOnly = true},
      {.path = "empty.dll", .size = 0},
      {.path = "sub/empty-too", .size = 0},
      // partial downloads
      {.path = "stale.part", .seen = 2},
      {.path = "young.part", .seen = 1},
      {.path = "Film.PART", .seen = 3},
      {.path = "growing.crdownload", .seen = 5, .change = Change::Grows},
      {.path = "new.part"},
      // objects and sources
      {.path = "a.c"},
      {.path = "a.o"},
      {.path = "b.o"},
      {.path = "c.c"},
      {.path = "c.o"},
      {.path = "D.c"},
      {.path = "d.o"},
      {.path = "e.C"},
      {.path = "e.o"},
      {.path = "f.c"},
      {.path = "f.O"},
      // screenshots
      {.path = "Screenshot-1.png", .age = 45},
      {.path = "Screenshot-2.png", .age = 31, .at = kAfterMidnight},
      {.path = "Screenshot-3.png", .age = 30, .at = kBeforeMidnight},
      {.path = "Screenshot-4.png", .age = 61, .at = kAfterMidnight},
      {.path = "Screenshot-5.png", .age = 60, .at = kBeforeMidnight},
      {.path = "SCREENSHOT-6.PNG", .age = 40},
      {.path = "photo.png", .age = 45},
      {.path = "sub/Screenshot-7.png", .age = 45},
  };
  return tree;
}

// What the oracle of a recipe knows of an entry: what a user sees in a listing.
struct Facts {
  // Without folder, so a recipe judges a file by its own name, whatever subfolder it lies in.
  std::string name;
  Kind kind;
  int age;
  std::int64_t size;  // a link's own: the length of what it points to
  int firstSeenAge;   // 0 for a file that arrived now or changed since it was seen
  // A reference into the map that Expected builds, valid while that call lasts; a recipe must not
  // keep it.
  const std::set<std::string>& siblings;
};

// The whole name has to match, not a part of it, and letter case is ignored. An expression for the
// end of a name therefore starts with .* to cover the rest.
bool Matches(const std::string& name, const char* expression) {
  return std::regex_match(name, std::regex(expression, std::regex::icase));
}

// Names the ten extensions here instead of asking the program, so that the expectation does not
// rest on the code under test.
bool BuiltInProtected(const std::string& name) {
  std::string lower = name;
  // Going through unsigned char matters for names with bytes above 127: tolower is undefined for
  // negative values other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* ext : {".vbx", ".ocx", ".cpl", ".vxd", ".sys", ".reg", ".drv", ".dll", ".com", ".exe"})
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ext) == 0) return true;
  return false;
}

// One row for the recipe test: the recipe's key in the guide, the folder options it is run with,
// and a predicate that restates its words. Protection and the subfolder option stay out of the
// predicate, since Expected applies them for all rows.
struct RecipeCase : quilltest::NamedRow {
  const char* recipe;
  Options options;
  std::function<bool(const Facts&)> chooses;  // the recipe's words
};

// What a run of the recipe removes, by the guide: the chosen files not
// protected, in subfolders only with "files of subfolders", and with "remove
// subfolders" every subfolder that holds nothing after them.
std::set<std::string> Expected(const RecipeCase& c, const std::vector<Node>& tree,
                               const std::function<std::string(const Node&)>& targetOf) {
  // Filled before the first entry is judged, so that a recipe can ask for a sibling that comes
  // later in the tree. a.o finds a.c wherever the two stand in the table.
  std::map<std::string, std::set<std::string>> names;  // folder -> names of its entries
  for (const Node& n : tree) names[Parent(n.path)].insert(NameOf(n.path));
  std::set<std::string> gone, folders;
  for (const Node& n : tree) {
    // Notes every folder on the way down to the node, since most of them have no node of their
    // own.
    for (std::string p = Parent(n.path); !p.empty(); p = Parent(p)) folders.insert(p);
    // Folder nodes are not offered to the recipe, as GetFile does not list folders. They can go
    // only in the later step that removes emptied subfolders.
    if (n.kind == Kind::Folder) {
      folders.insert(n.path);
      continue;
    }
    if (!Parent(n.path).empty() && !c.options.subfolderFiles) continue;
    // A link's size is the length of the path it holds, so no link here comes near the 50 MiB of
    // the cache recipe, though its target may have 60 MiB.
    const bool link = n.kind == Kind::Link || n.kind == Kind::FolderLink || n.kind == Kind::Dangling;
    const std::int64_t size = link ? static_cast<std::int64_t>(targetOf(n).size()) : n.size;
    // OthersRead is left out on purpose: locked.rpm lost its owner's write permission and starts
    // again at 0, while shared.rpm keeps its 100 days and still counts as an old installer.
    const bool restarted = n.change == Change::Grows || n.change == Change::Touched || n.change == Change::OwnerWrite;
    const int firstSeenAge = n.seen && !restarted ? *n.seen : 0;
    if (!c.chooses({NameOf(n.path), n.kind, n.age, size, firstSeenAge, names[Parent(n.path)]})) continue;
    // Checked after the choice, so the exception is the file that the words select and the
    // protection holds back: setup.exe, first seen 100 days ago, stays unless the option lifts the
    // built-in patterns.
    if (!c.options.ignoreSystem && BuiltInProtected(NameOf(n.path))) continue;
    gone.insert(n.path);
  }
  if (!c.options.deleteSubfolders) return gone;
  // Deepest first: a folder goes when every entry below it went.
  std::vector<std::string> order(folders.begin(), folders.end());
  // A path is longer than that of the folder holding it, so sorting by length puts inner folders
  // before outer ones. By the time a folder is judged, its subfolders are already marked or not.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const std::string& f : order) {
    bool empty = true;
    // Climbs from each node to the ancestor lying directly in the folder and asks whether that one
    // is gone. For folder t and node t/u/b.tmp the entry asked about is t/u, decided in an earlier
    // turn.
    for (const Node& n : tree)
      for (std::string p = n.path; !p.empty() && empty; p = Parent(p))
        if (Parent(p) == f && !gone.contains(p)) empty = false;
    // A folder without any node below it keeps the initial value and goes: empty/deeper first, and
    // then empty, whose one entry has just gone.
    if (empty) gone.insert(f);
  }
  return gone;
}

class Recipes : public GuideRun, public ::testing::WithParamInterface<std::tuple<Guide, RecipeCase>> {};

TEST_P(Recipes, DoWhatTheirWordsSayOnATreeOfEveryKindOfEntry) {
  const auto& [guide, c] = GetParam();
  // The program is taken from the text of the guide, so a change to a recipe there is tested as it
  // stands.
  const FolderCode code = Compile(RecipeLines(guide, c.recipe), c.options);
  const auto& tree = RecipeTree();
  // This tree sets no file flags, so Prepare has nothing to skip here.
  Prepare(tree, code);
  const auto log = RunNow(code);
  const auto expected = Expected(c, tree, [&](const Node& n) { return TargetOf(n); });
  // Compares complete sets, so a file deleted wrongly fails the test just like one that was left
  // behind.
  EXPECT_EQ(Gone(tree), expected) << ::testing::PrintToString(Describe(log, folder_ + "/"));
}

bool AtLeast(int value, int bound) { return value >= bound; }

// Runs each recipe once with the lines of each guide. Recipe and predicate are paired by hand: a
// recipe whose limits change in the guides needs its lambda changed with it.
INSTANTIATE_TEST_SUITE_P(
    Guides, Recipes,
    ::testing::Combine(
        ::testing::ValuesIn(Guides()),
        ::testing::Values(
            RecipeCase{{"OldTemporaryFiles"}, "old-temporary-files", {},
                       [](const Facts& f) { return Matches(f.name, R"(.*\.(tmp|temp))") && AtLeast(f.age, 30); }},
            RecipeCase{{"OldInstallersKeepTheProtectedExe"}, "old-installers", {},
                       [](const Facts& f) {
                         // The limit counts from the first look, not from the modification:
                         // tool.deb, seen 90 days ago, goes and game.run, seen 89 days ago, stays.
                         // setup.exe is chosen here and then held back by its name.
                         return Matches(f.name, R"(.*\.(deb|rpm|appimage|run|msi|exe))") && f.firstSeenAge >= 90;
                       }},
            RecipeCase{{"OldInstallersWithTheBuiltInProtectionLifted"}, "old-installers", {.ignoreSystem = true},
                       [](const Facts& f) {
                         // The same words as in the row above; the lifted protection alone makes
                         // the difference, and setup.exe goes as well.
                         return Matches(f.name, R"(.*\.(deb|rpm|appimage|run|msi|exe))") && f.firstSeenAge >= 90;
                       }},
            RecipeCase{{"LargeCacheFiles"}, "large-cache-files", {.subfolderFiles = true},
                       [](const Facts& f) { return f.size >= 50 * kMiB && f.age >= 14; }},
            RecipeCase{{"KeepNewestRotations"}, "keep-newest-rotations", {},
                       [](const Facts& f) {
                         // The log itself has no dot after its name and does not match. Rotations
                         // 1 to 3 are kept, packed or not, while 4, 5.gz and 6 go. The file
                         // literally called app.log.[1-3] goes too, since its brackets are no
                         // digit.
                         return Matches(f.name, R"(app\.log\..*)") && !Matches(f.name, R"(app\.log\.[1-3](\.gz)?)");
                       }},
            RecipeCase{{"EditorBackups"}, "editor-backups", {.subfolderFiles = true},
                       [](const Facts& f) {
                         // The four alternatives are the four kinds of backup. #notes lacks the
                         // closing # and stays, as does today.bak, which is of today. B.BAK,
                         // modified yesterday just after midnight, has reached one day.
                         return Matches(f.name, R"(.*~|.*\.bak|#.*#|\..*\.swp)") && f.age >= 1;
                       }},
            RecipeCase{{"EmptyExceptSomeNames"}, "empty-except-some",
                       {.subfolderFiles = true, .deleteSubfolders = true},
                       [](const Facts& f) { return !Matches(f.name, "keep.*|readme"); }},
            RecipeCase{{"EmptyFiles"}, "empty-files", {}, [](const Facts& f) { return f.size == 0; }},
            RecipeCase{{"AbandonedPartialDownloads"}, "abandoned-partial-downloads", {},
                       [](const Facts& f) {
                         // stale.part was seen two days ago and goes; young.part has one day.
                         // growing.crdownload was seen five days ago but has grown since, so it
                         // counts as 0 and stays.
                         return Matches(f.name, R"(.*\.(part|crdownload))") && f.firstSeenAge >= 2;
                       }},
            RecipeCase{{"ObjectsWithSource"}, "objects-with-source", {},
                       [](const Facts& f) {
                         // Letter case counts here, unlike in the other recipes: f.O is not taken
                         // for an object file. Three characters at least leave a stem of one or
                         // more.
                         if (f.name.size() < 3 || f.name.compare(f.name.size() - 2, 2, ".o") != 0) return false;
                         const std::string stem = f.name.substr(0, f.name.size() - 2);
                         // The stem must agree exactly, while the extension may be .c or .C: e.o
                         // goes because of e.C, but d.o stays although D.c lies beside it. b.o has
                         // no source at all and stays.
                         return f.siblings.contains(stem + ".c") || f.siblings.contains(stem + ".C");
                       }},
            RecipeCase{{"ScreenshotsOfLastMonth"}, "screenshots-of-last-month", {},
                       [](const Facts& f) {
                         // Both ends count. Ages 31 and 60 go and 30 and 61 stay, although numbers
                         // 2 and 3 of the screenshots were modified only 20 seconds apart across a
                         // midnight.
                         return Matches(f.name, R"(screenshot.*\.png)") && f.age >= 31 && f.age <= 60;
                       }})),
    [](const auto& info) {
      // Joins guide and recipe, so a failing test shows which of the two texts it ran.
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// --- The statements --------------------------------------------------------

constexpr char kFolderDone[] = "フォルダレベルは正常終了しました";
// Expected where no entry reached the result list. A run whose one entry was refused still ends
// with kFolderDone, so the two tell an empty selection from a selection that deleted nothing.
constexpr char kNothingSelected[] = "処理は正常終了しました";
// This message and the two after it end a folder whose program failed. They are compared in full,
// so a change of wording in the program fails the rows that expect them.
constexpr char kOutOfRange[] = "インデックスが有効範囲にありません。";
constexpr char kInvalidArgument[] = "プロシージャの呼び出し、または引数が不正です。";
constexpr char kOverflow[] = "オーバーフローしました。";

// One sentence of the guides with a program and a tree that put it to the test. The rows use
// designated initializers, so the order of the fields counts; those after the set of removed paths
// have defaults and may be left out.
struct Statement {
  const char* name;
  const char* english;   // the words of docs/LANGUAGE.md that state it
  const char* japanese;  // and of docs/LANGUAGE.ja.md
  std::vector<std::string> program;
  std::vector<Node> tree;
  std::set<std::string> gone;  // what the run removes; the rest stays
  // Checked in each row, so a program that should fail or select nothing has to name its message
  // even if the row is about something else.
  const char* folderMessage = kFolderDone;
  std::vector<std::string> logged{};  // records among those written: "FILE name status message", "SUB ..."
  Options options{};
  std::vector<std::string> protectedNames{};
  // Applies to the run alone; the tree is still dated in the zone of the fixture.
  const char* runZone = nullptr;     // the run's TZ, where it is not the tree's
  bool clockTicks = false;           // the clock moves a second at each reading: the run crosses midnight
  bool useTrash = false;
  const char* saveDate = nullptr;    // bytes of SaveDate.lst before the run
  // What Quillrun --dry-run prints before the run, a line each: its status
  // word, the entry below the folder, and the message that follows.
  std::vector<std::array<const char*, 3>> dryRunSays{};
  const char* pending = nullptr;     // the fault that still keeps the statement from being true
};

// GoogleTest finds this by its name and argument type and prints a failing row by its name,
// instead of as raw bytes.
void PrintTo(const Statement& s, std::ostream* out) { *out << s.name; }

class Statements : public GuideRun, public ::testing::WithParamInterface<Statement> {};

TEST_P(Statements, HoldAsTheGuidesSayThem) {
  const Statement& s = GetParam();
  // Looks for the quoted words in both guides first. This is a non-fatal check, so the behaviour
  // is still tested when the wording has moved on.
  for (const Guide& guide : Guides())
    EXPECT_TRUE(States(GuideText(guide), guide.name == std::string("English") ? s.english : s.japanese))
        << guide.path << " no longer says it";

  for (const std::string& name : s.protectedNames) ProtectName(name);
  TempDir dataHome;
  // Declared after the temporary folder and so destroyed before it: the variable is back to its
  // old value by the time the folder it names is removed.
  std::optional<ScopedEnv> trashHome;
  if (s.useTrash) {
    trashHome.emplace("XDG_DATA_HOME", dataHome.path().c_str());
    store_.WriteSetting("Quillsweep", "System", "UseTrash", "1");
  }
  // The row that sets this has no node with an earlier look, so Prepare does not run the program
  // and the bytes first matter in the run itself.
  if (s.saveDate) WriteFile(programDir_ / "SaveDate.lst", s.saveDate);
  const FolderCode code = Compile(s.program, s.options);
  Prepare(s.tree, code);
  // A skip inside Prepare ends only that method. Without this check the run would work on a tree
  // whose flags were not all set.
  if (IsSkipped()) return;
  // Collects the differences instead of failing at the first, so that one message shows them
  // together with the log, and so that a pending row can be skipped with the same text.
  std::ostringstream wrong;
  if (!s.dryRunSays.empty()) {
    // The dry run reads the program directory, so the folder's code must be there before it.
    // RunNow is told below and does not append it again.
    Configure(code);
    store_.WriteSetting("Quillsweep", "System", kVersionKey, "210");
    const DryRunResult dry = RunDryRun(programDir_.path(), store_, false, Language::Japanese);
    for (const auto& [word, name, message] : s.dryRunSays) {
      // The row's texts become part of a regular expression, so special characters in a message
      // have to be escaped, as the plus sign of chattr +i is. The spaces after the word may be
      // several, because the output is padded.
      const std::string line = std::string(word) + " +" + folder_ + "/" + name + " .*" + message;
      if (!std::regex_search(dry.out, std::regex(line))) wrong << "the dry run did not say: " << line << "\n";
    }
    if (!wrong.str().empty()) wrong << "it said:\n" << dry.out;
  }
  std::optional<ScopedEnv> zone;
  // Switched after the tree is made. With JST-9 the moment 23:59:50 UTC on June 14 is 08:59:50 on
  // June 15, the same local day as now, so a file that was one day old becomes 0 days old.
  if (s.runZone) zone.emplace("TZ", s.runZone);
  if (s.clockTicks) {
    // Starts at 23:59:55 of the day before. The sixth reading is midnight, so with twenty files to
    // look at the filter begins on one day and ends on the next.
    clock_.now = DayTime(1, 24 * 3600 - 5);
    clock_.ticking = true;
  }
  const auto log = RunNow(code, !s.dryRunSays.empty());
  clock_.ticking = false;

  // The sets must be equal, so a row states what stays as well: whatever node it does not list as
  // gone has to be there still.
  if (const auto gone = Gone(s.tree); gone != s.gone)
    wrong << "gone: " << ::testing::PrintToString(gone) << "\n  not " << ::testing::PrintToString(s.gone) << "\n";
  const auto described = Describe(log, folder_ + "/");
  for (const LogEntry& e : log)
    if (e.kind == kLogFolder && s.folderMessage != e.folder.message)
      wrong << "the folder ended with " << e.folder.message << ", not " << s.folderMessage << "\n";
  // Looks for the listed records among those written and does not mind others, so a row names only
  // the records its sentence is about.
  for (const std::string& line : s.logged)
    if (std::find(described.begin(), described.end(), line) == described.end()) wrong << "not logged: " << line << "\n";
  // A row that holds passes here even when it is marked as pending; the mark matters only while
  // something still differs.
  if (wrong.str().empty()) return;
  wrong << "log: " << ::testing::PrintToString(described);
  if (s.pending) GTEST_SKIP() << "to be completed with " << s.pending << ":\n" << wrong.str();
  ADD_FAILURE() << wrong.str();
}

const std::vector<std::string> kTmpFiles{R"(GetFile 1, "*.tmp")", "Delete 1"};
// Puts the line under test after the delete. When it is an error, a.tmp has already been handed
// over, and an empty set of removed files shows that the error still kept it from being deleted.
std::vector<std::string> TmpFilesThen(const std::string& line) {
  std::vector<std::string> program = kTmpFiles;
  program.push_back(line);
  return program;
}
const std::vector<Node> kOneTmp{{.path = "a.tmp"}};

// Files that arrive now, to be first seen during the run.
std::vector<Node> Arrivals(int count) {
  // Numbered from 10, so twenty files are new10.tmp to new29.tmp. They have no earlier look, and
  // their first-seen dates are made during the run.
  std::vector<Node> nodes;
  for (int i = 0; i < count; ++i) nodes.push_back({.path = "new" + std::to_string(10 + i) + ".tmp"});
  return nodes;
}
// Turns a generated tree into the set of paths a row expects to be gone, so that both come from
// the same call and cannot drift apart.
std::set<std::string> PathsOf(const std::vector<Node>& nodes) {
  std::set<std::string> paths;
  for (const Node& n : nodes) paths.insert(n.path);
  return paths;
}

// Logged with status 3, while an entry outside the folder has status 2; the rows spell out both
// numbers in the lines they expect.
constexpr char kProtected[] = "ファイル名が非削除指定されています";
constexpr char kOutside[] = "フォルダの外を指すため削除しません";

// The rows follow the sections of the guides. A new row quotes both languages word for word and
// keeps the tree small, with one entry for which the sentence holds and, where it helps, one just
// beyond its limit: for RemoveDate 1, 30, 7 the ages 7, 8, 29 and 30, of which the two in the
// middle go. A row that expects nothing to be removed should name its folder message, since an
// unchanged tree alone would not show why.
INSTANTIATE_TEST_SUITE_P(
    Guides, Statements,
    ::testing::Values(
        // Writing a line
        Statement{.name = "AnInstructionThatDoesNotFitItsFormDoesNothing",
                  .english = R"(`GetFile 1, "*.tmp", 2` (one field too many) and `GetFile 6, "*.tmp"` (there is no list 6) change nothing)",
                  .japanese = R"(`GetFile 1, "*.tmp", 2`（フィールドが 1 つ多い）と `GetFile 6, "*.tmp"`（リスト 6 はない）は何も変えません。)",
                  .program = {R"(GetFile 1, "*.tmp", 2)", R"(GetFile 6, "*.tmp")", "Delete 1", "Delete 6"},
                  .tree = kOneTmp, .gone = {}, .folderMessage = kNothingSelected},
        Statement{.name = "ABoundWrittenAsTextDoesNothing",
                  .english = R"(Anything else (`1e6`, `10MB`, a quoted `"30"`) is text, and a date or size filter whose bound is text does nothing.)",
                  .japanese = R"(それ以外のもの（`1e6`、`10MB`、引用符付きの `"30"`）はテキストで、テキストの境界値を持つ日付やサイズのフィルタは何もしません。)",
                  .program = {R"(GetFile 1, "*")", "SelectSize 1, 1e6", R"(SelectDate 1, "30")", "Delete 1"},
                  .tree = {{.path = "a", .age = 1}}, .gone = {"a"}},
        Statement{.name = "AFractionIsRoundedHalfToEven", .english = "(`2.5` is 2)", .japanese = R"(（`2.5` は 2 です）)",
                  .program = {R"(GetFile 1, "*")", "SelectSize 1, , 2.5", "Delete 1"},
                  .tree = {{.path = "two", .size = 2}, {.path = "three", .size = 3}}, .gone = {"two"}},
        Statement{.name = "ACommentOfTenFieldsIsHarmless", .english = "keep it to at most nine commas", .japanese = R"(カンマは 9 個までにしてください)",
                  .program = TmpFilesThen("' a, b, c, d, e, f, g, h, i, j"), .tree = kOneTmp, .gone = {"a.tmp"}},
        Statement{.name = "ACommentCountsTowardsTheTenFields",
                  .english = "so it counts towards the ten fields a line may have: a comment with ten or more commas is an [error](#errors).",
                  .japanese = R"(1 行に許される 10 個のフィールドに数えられます。カンマが 10 個以上あるコメントは [エラー](#エラー) です。)",
                  .program = TmpFilesThen("' a, b, c, d, e, f, g, h, i, j, k"), .tree = kOneTmp, .gone = {},
                  .folderMessage = kOutOfRange},
        // Errors
        Statement{.name = "AnErrorDeletesNothingOfTheFolder",
                  .english = "Nothing of that folder is deleted, not even what an earlier `Delete` handed over, in the folder itself or in a subfolder treated before the error.",
                  .japanese = R"(そのフォルダのものは何も削除されません。フォルダそのものでも、エラーより前に処理したサブフォルダでも、先に `Delete` が渡したものさえ削除されません。)",
                  .program = TmpFilesThen("KillRight 1, 6"),
                  .tree = {{.path = "long-name.tmp"}, {.path = "sub/a.tmp"}}, .gone = {},
                  .folderMessage = kInvalidArgument, .options = {.subfolderFiles = true}},
        Statement{.name = "ErrorListBelowOne",
                  .english = R"(| a list number below 1 in a line that otherwise fits its form | `GetFile 0, "*.tmp"`, `Delete 0` | "インデックスが有効範囲にありません。" |)",
                  .japanese = R"(| ほかは形に合っている行の 1 未満のリスト番号 | `GetFile 0, "*.tmp"`、`Delete 0` | 「インデックスが有効範囲にありません。」 |)", .program = TmpFilesThen("Delete 0"), .tree = kOneTmp, .gone = {},
                  .folderMessage = kOutOfRange},
        Statement{.name = "ErrorPatternWithoutQuotes",
                  .english = R"(| a pattern or text without its two double quotes | `GetFile 1, *.tmp`, `AddLeft 1, old/` | "プロシージャの呼び出し、または引数が不正です。" |)",
                  .japanese = R"(| 2 つの二重引用符のないパターンやテキスト | `GetFile 1, *.tmp`、`AddLeft 1, old/` | 「プロシージャの呼び出し、または引数が不正です。」 |)", .program = TmpFilesThen("GetFile 1, *.tmp"), .tree = kOneTmp, .gone = {},
                  .folderMessage = kInvalidArgument},
        Statement{.name = "ErrorTextWithoutQuotes",
                  .english = R"(| a pattern or text without its two double quotes | `GetFile 1, *.tmp`, `AddLeft 1, old/` | "プロシージャの呼び出し、または引数が不正です。" |)",
                  .japanese = R"(| 2 つの二重引用符のないパターンやテキスト | `GetFile 1, *.tmp`、`AddLeft 1, old/` | 「プロシージャの呼び出し、または引数が不正です。」 |)", .program = TmpFilesThen("AddLeft 1, old/"), .tree = kOneTmp, .gone = {},
                  .folderMessage = kInvalidArgument},
        Statement{.name = "ErrorNegativeKillLeft",
                  .english = R"(| `KillLeft` with a negative count, on a list that holds entries | `KillLeft 1, -1` | "プロシージャの呼び出し、または引数が不正です。" |)",
                  .japanese = R"(| 項目のあるリストへの負の数の `KillLeft` | `KillLeft 1, -1` | 「プロシージャの呼び出し、または引数が不正です。」 |)", .program = TmpFilesThen("KillLeft 1, -1"), .tree = kOneTmp, .gone = {},
                  .folderMessage = kInvalidArgument},
        Statement{.name = "ErrorKillRightBeyondAnEntry",
                  .english = R"(| `KillRight` with a count larger than an entry | `KillRight 1, 6` on `a.tmp` | "プロシージャの呼び出し、または引数が不正です。" |)",
                  .japanese = R"(| 項目より大きい数の `KillRight` | `a.tmp` への `KillRight 1, 6` | 「プロシージャの呼び出し、または引数が不正です。」 |)", .program = TmpFilesThen("KillRight 1, 6"), .tree = kOneTmp, .gone = {},
                  .folderMessage = kInvalidArgument},
        Statement{.name = "ErrorBracketWithoutItsEnd",
                  .english = R"(| a `[` without its `]` in the pattern of `SelectFile` or `RemoveFile` (once it meets an entry), or in a protected name (once a file is checked against it) | `SelectFile 1, "[a"` | "プロシージャの呼び出し、または引数が不正です。" |)",
                  .japanese = R"(| `SelectFile` や `RemoveFile` のパターン（項目に出会ったとき）、または削除禁止のファイル名（ファイルと照合したとき）の、`]` のない `[` | `SelectFile 1, "[a"` | 「プロシージャの呼び出し、または引数が不正です。」 |)", .program = TmpFilesThen(R"(SelectFile 1, "[a")"), .tree = kOneTmp, .gone = {},
                  .folderMessage = kInvalidArgument},
        Statement{.name = "ErrorBracketWithoutItsEndInAProtectedName",
                  .english = R"(| a `[` without its `]` in the pattern of `SelectFile` or `RemoveFile` (once it meets an entry), or in a protected name (once a file is checked against it) | `SelectFile 1, "[a"` | "プロシージャの呼び出し、または引数が不正です。" |)",
                  .japanese = R"(| `SelectFile` や `RemoveFile` のパターン（項目に出会ったとき）、または削除禁止のファイル名（ファイルと照合したとき）の、`]` のない `[` | `SelectFile 1, "[a"` | 「プロシージャの呼び出し、または引数が不正です。」 |)", .program = kTmpFiles, .tree = kOneTmp, .gone = {},
                  .folderMessage = kInvalidArgument, .protectedNames = {"[a"}},
        Statement{.name = "ErrorNumberBeyond32Bits",
                  .english = R"(| a number that does not fit in 32 bits | `SelectSize 1, 2147483648` | "オーバーフローしました。" |)",
                  .japanese = R"(| 32 ビットに収まらない数 | `SelectSize 1, 2147483648` | 「オーバーフローしました。」 |)", .program = TmpFilesThen("SelectSize 1, 2147483648"), .tree = kOneTmp, .gone = {},
                  .folderMessage = kOverflow},
        Statement{.name = "ErrorMoreThan255Commas",
                  .english = R"(| more than 255 commas in a line, comments included | | "オーバーフローしました。" |)",
                  .japanese = R"(| 1 行に 256 個以上のカンマ（コメントも含む） | | 「オーバーフローしました。」 |)",
                  .program = TmpFilesThen("' " + std::string(256, ',')), .tree = kOneTmp, .gone = {},
                  .folderMessage = kOverflow},
        Statement{.name = "ErrorDamagedFirstSeenStore",
                  .english = R"(| a damaged `SaveDate.lst` | | "ファイルの終わりを超えて読み込もうとしました。" |)",
                  .japanese = R"(| 壊れた `SaveDate.lst` | | 「ファイルの終わりを超えて読み込もうとしました。」 |)", .program = {R"(GetFile 1, "*.tmp")", "SelectDateI 1, 0", "Delete 1"},
                  .tree = kOneTmp, .gone = {}, .folderMessage = "ファイルの終わりを超えて読み込もうとしました。",
                  .saveDate = "AAcut short"},
        // Patterns
        Statement{.name = "APlainNameFindsItsExactCaseFirst",
                  .english = "a plain name without wildcards finds the file of exactly that name;", .japanese = R"(ワイルドカードのない名前は、ちょうどその名前のファイルを見つけます。)",
                  .program = {R"(GetFile 1, "Thumbs.db")", "Delete 1"},
                  .tree = {{.path = "Thumbs.db"}, {.path = "thumbs.db"}}, .gone = {"Thumbs.db"}},
        Statement{.name = "APlainNameFindsOtherCasesWithoutAnExactOne",
                  .english = R"(only when there is none does it find the names that differ from it in letter case alone: `GetFile 1, "Thumbs.db"` finds `thumbs.db` when no `Thumbs.db` stands beside it.)",
                  .japanese = R"(それがないときに限り、大文字と小文字だけが違う名前を見つけます。`GetFile 1, "Thumbs.db"` は、隣に `Thumbs.db` がなければ `thumbs.db` を見つけます)", .program = {R"(GetFile 1, "Thumbs.db")", "Delete 1"},
                  .tree = {{.path = "thumbs.db"}, {.path = "THUMBS.DB"}}, .gone = {"thumbs.db", "THUMBS.DB"}},
        Statement{.name = "HashAndBracketsAreThemselvesInAFilePattern",
                  .english = R"(`GetFile 1, "#*#"` finds `#draft#`, and `GetFile 1, "app.log.[1-3]"` finds only a file of exactly that name)",
                  .japanese = R"(`GetFile 1, "#*#"` は `#draft#` を見つけ、`GetFile 1, "app.log.[1-3]"` はちょうどその名前のファイルだけを見つけます。)", .program = {R"(GetFile 1, "#*#")", R"(GetFile 1, "app.log.[1-3]")", "Delete 1"},
                  .tree = {{.path = "#draft#"}, {.path = "1draft2"}, {.path = "app.log.[1-3]"}, {.path = "app.log.2"}},
                  .gone = {"#draft#", "app.log.[1-3]"}},
        Statement{.name = "HashIsADigitInANamePattern",
                  .english = R"(So `RemoveFile 1, "*.t#t"` removes `a.t1t` but not `a.txt`)", .japanese = R"(`RemoveFile 1, "*.t#t"` は `a.t1t` を取り除きますが `a.txt` は取り除きません。)",
                  .program = {R"(GetFile 1, "*")", R"(RemoveFile 1, "*.t#t")", "Delete 1"},
                  .tree = {{.path = "a.t1t"}, {.path = "a.txt"}}, .gone = {"a.txt"}},
        Statement{.name = "AFilePatternMayNameASubfolder",
                  .english = R"(`GetFile 1, "logs/*.log"` gives entries `logs/a.log`, which `Delete` turns into paths inside `logs`)",
                  .japanese = R"(`GetFile 1, "logs/*.log"` は `logs/a.log` という項目を作り、`Delete` はそれを `logs` の中のパスにします。)", .program = {R"(GetFile 1, "logs/*.log")", "Delete 1"},
                  .tree = {{.path = "logs/a.log"}, {.path = "b.log"}}, .gone = {"logs/a.log"}},
        Statement{.name = "TheFolderPartIsTakenAsWritten",
                  .english = R"(The folder part is taken as written: in its exact letter case, without wildcards, and never leading out of the folder or through a link (`GetFile 1, "../*"` finds nothing);)",
                  .japanese = R"(フォルダ部分は書いたとおりに扱われます。大文字と小文字は完全に一致する必要があり、ワイルドカードは使えず、フォルダの外やリンクの先には決して出ません（`GetFile 1, "../*"` は何も見つけません）。)",
                  .program = {R"(GetFile 1, "LOGS/*.log")", R"(GetFile 1, "l*/*.log")", R"(GetFile 1, "../*")",
                              R"(GetFile 1, "linked/*")", "Delete 1"},
                  .tree = {{.path = "logs/a.log"}, {.path = "../beside.log"}, {.path = "linked", .kind = Kind::FolderLink}},
                  .gone = {}, .folderMessage = kNothingSelected},
        Statement{.name = "EntriesAreTakenLiterally",
                  .english = "The date and size filters also drop every entry that names no existing file: a name that is gone, a folder, or a name holding `*` or `?` (an entry is always taken literally).",
                  .japanese = R"(日付とサイズのフィルタは、存在するファイルを指さない項目もすべて取り除きます。なくなった名前、フォルダ、`*` や `?` を含む名前がそうです（項目はいつも文字どおりに扱われます）。)",
                  .program = {R"(GetFile 1, "a.tmp")", "KillRight 1, 1", R"(AddRight 1, "?")", R"(GetFile 2, "x.tmp")",
                              "KillRight 2, 4", "ListCopy 1, 2", "SelectSize 1, 0", "Delete 1"},
                  .tree = {{.path = "a.tmp"}, {.path = "x.tmp"}, {.path = "x", .kind = Kind::Folder}}, .gone = {},
                  .folderMessage = kNothingSelected},
        // Dates, ages and sizes
        Statement{.name = "AnAgeCountsMidnights",
                  .english = "a file modified yesterday at 23:59 is one day old a minute after midnight, and a file modified today is 0 days old.",
                  .japanese = R"(昨日の 23:59 に更新されたファイルは、午前 0 時の 1 分後には 1 日たったことになり、今日更新されたファイルは 0 日です。)", .program = {R"(GetFile 1, "*")", "SelectDate 1, 1", "Delete 1"},
                  .tree = {{.path = "late", .age = 1, .at = kBeforeMidnight}, {.path = "early", .age = 0, .at = kAfterMidnight}},
                  .gone = {"late"}},
        Statement{.name = "TheMidnightsAreThoseOfTheRunsTimeZone",
                  .english = "The midnights are those of the time zone the program runs in (the `TZ` variable, else the system's)",
                  .japanese = R"(午前 0 時は、プログラムが動いているタイムゾーン（変数 `TZ`、なければシステムのもの）のものです。)", .program = {R"(GetFile 1, "*")", "SelectDate 1, 1", "Delete 1"},
                  .tree = {{.path = "late", .age = 1, .at = kBeforeMidnight}, {.path = "early", .age = 0, .at = kAfterMidnight}},
                  .gone = {}, .folderMessage = kNothingSelected, .runZone = "JST-9"},
        Statement{.name = "AFileOfTheFutureFailsAZeroLowerBound",
                  .english = "A file dated in the future has a negative age: `SelectDate 1, 0` drops it", .japanese = R"(未来の日付のファイルの経過日数は負になります。`SelectDate 1, 0` はそれを取り除き、)",
                  .program = {R"(GetFile 1, "*")", "SelectDate 1, 0", "Delete 1"},
                  .tree = {{.path = "future", .age = -3}, {.path = "today", .age = 0}}, .gone = {"today"}},
        Statement{.name = "AFileOfTheFuturePassesUpperBounds",
                  .english = "and `SelectDate 1, , 7` and `RemoveDate 1, 7` keep it.", .japanese = R"(`SelectDate 1, , 7` と `RemoveDate 1, 7` はそれを残します。)",
                  .program = {R"(GetFile 1, "*")", "SelectDate 1, , 7", "RemoveDate 1, 7", "Delete 1"},
                  .tree = {{.path = "future", .age = -3}, {.path = "old", .age = 8}}, .gone = {"future"}},
        Statement{.name = "RemoveDateWithTwoBoundsKeepsWhatLiesBetween",
                  .english = "files between 8 and 29 days old (it drops those of 30 days or more and those of 7 days or less)",
                  .japanese = R"(8 日以上 29 日以下のファイル（30 日以上のものと 7 日以下のものを取り除く）)", .program = {R"(GetFile 1, "*")", "RemoveDate 1, 30, 7", "Delete 1"},
                  .tree = {{.path = "d7", .age = 7}, {.path = "d8", .age = 8}, {.path = "d29", .age = 29}, {.path = "d30", .age = 30}},
                  .gone = {"d8", "d29"}},
        Statement{.name = "RemoveDateWithCrossedBoundsKeepsNothing",
                  .english = "with N at most M, as in `RemoveDate 1, 7, 30`, nothing", .japanese = R"(`RemoveDate 1, 7, 30` のように N が M 以下なら何も残りません)",
                  .program = {R"(GetFile 1, "*")", "RemoveDate 1, 7, 30", "Delete 1"},
                  .tree = {{.path = "d7", .age = 7}, {.path = "d8", .age = 8}, {.path = "d30", .age = 30}}, .gone = {},
                  .folderMessage = kNothingSelected},
        Statement{.name = "TheLargestSizeBound",
                  .english = "`SelectSize 1, 2147483647` keeps the files of at least that size, however large they are.",
                  .japanese = R"(`SelectSize 1, 2147483647` は、どれほど大きくても、そのサイズ以上のファイルを残します。)", .program = {R"(GetFile 1, "*")", "SelectSize 1, 2147483647", "Delete 1"},
                  .tree = {{.path = "huge", .size = off_t{1} << 32}, {.path = "under", .size = 2147483646}},
                  .gone = {"huge"}},
        // The first-seen date
        Statement{.name = "AFirstSeenDateRestartsWhenTheFileChanges",
                  .english = "A file whose size or modification time changes, or whose owner's write permission is taken away or given back (`chmod u-w`, `chmod u+w`), starts again at 0; other permission changes do not restart it.",
                  .japanese = R"(サイズや更新日時が変わったファイル、所有者の書き込み権限を外したり戻したりした（`chmod u-w`、`chmod u+w`）ファイルは 0 からやり直しになります。それ以外の権限の変更ではやり直しになりません。)", .program = {R"(GetFile 1, "*.dat")", "SelectDateI 1, 5", "Delete 1"},
                  .tree = {{.path = "plain.dat", .seen = 10},
                           {.path = "grown.dat", .seen = 10, .change = Change::Grows},
                           {.path = "touched.dat", .seen = 10, .change = Change::Touched},
                           {.path = "locked.dat", .seen = 10, .change = Change::OwnerWrite},
                           {.path = "unlocked.dat", .readOnly = true, .seen = 10, .change = Change::OwnerWrite},
                           {.path = "shared.dat", .seen = 10, .change = Change::OthersRead}},
                  .gone = {"plain.dat", "shared.dat"}},
        Statement{.name = "CaseTwinsHaveTwoFirstSeenDates",
                  .english = "Each path has its own record, exactly as written: `a.TMP` and `a.tmp` are two files with two dates.",
                  .japanese = R"(記録はパスごとに、書かれたとおりの形で持ちます。`a.TMP` と `a.tmp` は 2 つのファイルで、日付も 2 つです。)", .program = {R"(GetFile 1, "*.tmp")", "SelectDateI 1, 5", "Delete 1"},
                  .tree = {{.path = "a.tmp", .seen = 10}, {.path = "a.TMP", .size = 2, .seen = 10}},
                  .gone = {"a.tmp", "a.TMP"}},
        Statement{.name = "AFileFirstSeenDuringAFilterIsZeroDaysOldAcrossMidnight",
                  .english = "The first time one of them looks at a file, the file is recorded in `SaveDate.lst` beside the programs, and its age is 0",
                  .japanese = R"(どちらかの命令が初めてファイルを見ると、そのファイルはプログラムと同じフォルダの `SaveDate.lst` に記録され、経過日数は 0 になります。)", .program = {R"(GetFile 1, "*.tmp")", "SelectDateI 1, 0", "Delete 1"},
                  .tree = Arrivals(20), .gone = PathsOf(Arrivals(20)), .clockTicks = true},
        // Folder options
        Statement{.name = "HiddenSubfoldersAreEntered",
                  .english = "Hidden subfolders (`.cache`) are entered like any other.", .japanese = R"(隠しサブフォルダ（`.cache`）にもほかと同じように入ります。)",
                  .program = kTmpFiles, .tree = {{.path = ".cache/a.tmp"}, {.path = ".git/b.tmp"}},
                  .gone = {".cache/a.tmp", ".git/b.tmp"}, .options = {.subfolderFiles = true}},
        Statement{.name = "SubfolderLinksAreNeverEntered",
                  .english = "Subfolders that are symbolic links or other mounted file systems are never entered.",
                  .japanese = R"(シンボリックリンクのサブフォルダや、別にマウントされたファイルシステムには決して入りません。)", .program = kTmpFiles, .tree = {{.path = "linked", .kind = Kind::FolderLink}},
                  .gone = {}, .folderMessage = kNothingSelected,
                  .options = {.subfolderFiles = true, .deleteSubfolders = true}},
        Statement{.name = "RemovingSubfoldersAloneRemovesOnlyEmptyOnes",
                  .english = "Without **Include files in subfolders** no file of a subfolder is chosen, so only subfolders that are already empty (or hold nothing but empty subfolders) go",
                  .japanese = R"(**ｻﾌﾞﾌｫﾙﾀﾞにあるﾌｧｲﾙも対象にする** がなければサブフォルダのファイルは選ばれないので、削除されるのはもともと空のサブフォルダ（または空のサブフォルダしか入っていないもの）だけです)", .program = kTmpFiles,
                  .tree = {{.path = "a.tmp"}, {.path = "full/b.tmp"}, {.path = "empty/deeper", .kind = Kind::Folder}},
                  .gone = {"a.tmp", "empty", "empty/deeper"}, .logged = {"SUB full 2 サブオブジェクトが存在しています"},
                  .options = {.deleteSubfolders = true}},
        Statement{.name = "BothSubfolderOptionsEmptyATreeDeepestFirst",
                  .english = "every subfolder is offered for removal after the files chosen in it, deepest first; a subfolder goes only when it is empty by then.",
                  .japanese = R"(すべてのサブフォルダを、その中で選ばれたファイルの後に、深いものから順に削除の対象にします。サブフォルダはその時点で空のときだけ削除されます。)", .program = kTmpFiles,
                  .tree = {{.path = "t/a.tmp"}, {.path = "t/u/b.tmp"}, {.path = "k/c.tmp"}, {.path = "k/keep.txt"}},
                  .gone = {"t", "t/a.tmp", "t/u", "t/u/b.tmp", "k/c.tmp"},
                  .options = {.subfolderFiles = true, .deleteSubfolders = true}},
        // Protected names
        Statement{.name = "AProtectedFileStays",
                  .english = R"(A protected file stays and is logged as protected ("ファイル名が非削除指定されています").)",
                  .japanese = R"(削除禁止のファイルは残り、削除禁止として記録されます（「ファイル名が非削除指定されています」）。)", .program = {R"(GetFile 1, "*")", "Delete 1"},
                  .tree = {{.path = "readme.txt"}, {.path = "README.TXT"}, {.path = "c.log"}, {.path = "setup.exe"}, {.path = "a.tmp"}},
                  .gone = {"a.tmp"},
                  .logged = {std::string("FILE README.TXT 3 ") + kProtected, std::string("FILE c.log 3 ") + kProtected,
                             std::string("FILE setup.exe 3 ") + kProtected},
                  .protectedNames = {"readme.txt", "*.LOG"}},
        Statement{.name = "LiftingYourNames",
                  .english = "| **Lift the user's protected names** | your protected names do not protect this folder's files |",
                  .japanese = R"(| **ユーザー設定の拡張子制限解除** | あなたの削除禁止ファイル名が、このフォルダのファイルを守らなくなります |)", .program = {R"(GetFile 1, "*")", "Delete 1"},
                  .tree = {{.path = "readme.txt"}, {.path = "c.log"}, {.path = "setup.exe"}},
                  .gone = {"readme.txt", "c.log"}, .options = {.ignoreUser = true}, .protectedNames = {"readme.txt", "*.LOG"}},
        Statement{.name = "LiftingTheBuiltInNames",
                  .english = "| **Lift the built-in protection** | the ten built-in patterns do not protect this folder's files |",
                  .japanese = R"(| **システム既定の拡張子制限解除** | 10 個の組み込みパターンが、このフォルダのファイルを守らなくなります |)", .program = {R"(GetFile 1, "*")", "Delete 1"},
                  .tree = {{.path = "readme.txt"}, {.path = "setup.exe"}, {.path = "x.DLL"}},
                  .gone = {"setup.exe", "x.DLL"}, .options = {.ignoreSystem = true}, .protectedNames = {"readme.txt"}},
        Statement{.name = "ProtectedNamesNeverProtectFolders",
                  .english = "Protected names protect files only, never folders: a subfolder called `old.exe` is removed like any other when **Delete subfolders themselves** offers it.",
                  .japanese = R"(削除禁止のファイル名が守るのはファイルだけで、フォルダは守りません。`old.exe` という名前のサブフォルダも、**ｻﾌﾞﾌｫﾙﾀﾞ自体を削除する** が対象にすれば、ほかと同じように削除されます。)", .program = kTmpFiles,
                  .tree = {{.path = "old.exe", .kind = Kind::Folder}, {.path = "keep", .kind = Kind::Folder}},
                  .gone = {"old.exe", "keep"}, .options = {.deleteSubfolders = true}, .protectedNames = {"keep"}},
        // What happens to the result list
        Statement{.name = "AReadOnlyFileIsDeleted", .english = "A read-only file is deleted like any other", .japanese = R"(読み取り専用のファイルもほかと同じように削除されます。)",
                  .program = kTmpFiles, .tree = {{.path = "ro.tmp", .readOnly = true}}, .gone = {"ro.tmp"},
                  .logged = {"FILE ro.tmp 1 削除しました"}},
        Statement{.name = "GetFileListsHiddenFilesLinksAndPipesButNoFolder",
                  .english = "(hidden files, links and named pipes included, folders never)", .japanese = R"(（隠しファイル、リンク、名前付きパイプも含み、フォルダは含みません）)",
                  .program = kTmpFiles,
                  .tree = {{.path = ".hidden.tmp"}, {.path = "link.tmp", .kind = Kind::Link},
                           {.path = "pipe.tmp", .kind = Kind::Pipe, .size = 0}, {.path = "dir.tmp", .kind = Kind::Folder}},
                  .gone = {".hidden.tmp", "link.tmp", "pipe.tmp"}},
        Statement{.name = "LinksAndPipesAreDeletedAsThemselves",
                  .english = "a symbolic link is deleted as itself, never what it points to, and a named pipe (or a socket) as itself too",
                  .japanese = R"(シンボリックリンクはリンクそのものが削除され、指している先は決して削除されません。名前付きパイプ（やソケット）もそれ自体が削除されます。)", .program = kTmpFiles,
                  .tree = {{.path = "link.tmp", .kind = Kind::Link}, {.path = "dirlink.tmp", .kind = Kind::FolderLink},
                           {.path = "dangling.tmp", .kind = Kind::Dangling}, {.path = "pipe.tmp", .kind = Kind::Pipe, .size = 0}},
                  .gone = {"link.tmp", "dirlink.tmp", "dangling.tmp", "pipe.tmp"}},
        Statement{.name = "ALinkIsJudgedByItsOwnDateAndSize",
                  .english = "they are entries of their own, listed by `GetFile` and judged by their own size and date",
                  .japanese = R"(これらはそれぞれ独立した項目で、`GetFile` に一覧され、それ自身のサイズと日付で判断され)", .program = {R"(GetFile 1, "*.lnk")", "SelectDate 1, 30", "RemoveSize 1, 1048576", "Delete 1"},
                  .tree = {{.path = "old.lnk", .kind = Kind::Link, .age = 40}, {.path = "young.lnk", .kind = Kind::Link, .age = 0}},
                  .gone = {"old.lnk"}},
        Statement{.name = "ANamedPipeHasZeroBytes",
                  .english = "(a named pipe has 0 bytes, so `SelectSize 1, , 0` chooses it)", .japanese = R"(（名前付きパイプは 0 バイトなので `SelectSize 1, , 0` で選ばれます）)",
                  .program = {R"(GetFile 1, "*")", "SelectSize 1, , 0", "Delete 1"},
                  .tree = {{.path = "pipe", .kind = Kind::Pipe, .size = 0}, {.path = "data", .size = 5}}, .gone = {"pipe"}},
        Statement{.name = "AnEntryLeadingOutOfTheFolderIsRefused",
                  .english = R"(an entry that leads out of the folder (`../a.tmp`, or a name through a link such as `linked/a.tmp`) is refused and logged ("フォルダの外を指すため削除しません"))",
                  .japanese = R"(フォルダの外に出る項目（`../a.tmp` や、`linked/a.tmp` のようにリンクを通る名前）は拒否され、記録されます（「フォルダの外を指すため削除しません」）。)", .program = {R"(GetFile 1, "*.tmp")", R"(AddLeft 1, "../")", "Delete 1"},
                  .tree = {{.path = "a.tmp"}, {.path = "../a.tmp"}}, .gone = {},
                  .logged = {std::string("FILE ../a.tmp 2 ") + kOutside}},
        Statement{.name = "AnEntryThroughALinkIsRefused",
                  .english = R"(an entry that leads out of the folder (`../a.tmp`, or a name through a link such as `linked/a.tmp`) is refused and logged ("フォルダの外を指すため削除しません"))",
                  .japanese = R"(フォルダの外に出る項目（`../a.tmp` や、`linked/a.tmp` のようにリンクを通る名前）は拒否され、記録されます（「フォルダの外を指すため削除しません」）。)", .program = {R"(GetFile 1, "*.tmp")", R"(AddLeft 1, "linked/")", "Delete 1"},
                  .tree = {{.path = "inner.tmp"}, {.path = "linked", .kind = Kind::FolderLink}}, .gone = {},
                  .logged = {std::string("FILE linked/inner.tmp 2 ") + kOutside}},
        Statement{.name = "TheTrashTakesTheFilesAndEmptySubfoldersStillGo",
                  .english = R"(files go to your desktop's trash ("ごみ箱に移動しました") instead of being deleted; subfolders are still removed only when empty.)",
                  .japanese = R"(ファイルは削除されるかわりにデスクトップのごみ箱に移動します（「ごみ箱に移動しました」）。サブフォルダはこれまでどおり空のときだけ削除されます。)", .program = kTmpFiles, .tree = {{.path = "a.tmp"}, {.path = "empty", .kind = Kind::Folder}},
                  .gone = {"a.tmp", "empty"}, .logged = {"FILE a.tmp 1 ごみ箱に移動しました", "SUB empty 1 削除されました"},
                  .options = {.deleteSubfolders = true}, .useTrash = true},
        // Trying a program first
        Statement{.name = "TheDryRunSaysWhatWouldFailAndWhy",
                  .english = "A file that the run will not be able to delete is listed as \"would fail\", with what stands in its way: an immutable or append-only file (`chattr +i`, `chattr +a`, which stop root too), a folder you may not write to, a read-only file system, a file on another mount.",
                  .japanese = R"(実行で削除できないファイルは「would fail」として、妨げになっているもの（root も止める変更不可や追記のみの属性（`chattr +i`、`chattr +a`）、書き込む権限のないフォルダ、読み取り専用のファイルシステム、別にマウントされたファイル）とともに示します。)",
                  .program = kTmpFiles,
                  .tree = {{.path = "a.tmp"}, {.path = "locked.tmp", .flags = FS_IMMUTABLE_FL},
                           {.path = "growing.tmp", .flags = FS_APPEND_FL}},
                  .gone = {"a.tmp"},
                  .logged = {"FILE locked.tmp 2 ファイルは使用中でした", "FILE growing.tmp 2 ファイルは使用中でした"},
                  .dryRunSays = {{"would delete", "a.tmp", ""},
                                 {"would fail", "locked.tmp", "変更不可の属性（chattr \\+i）が付いています"},
                                 {"would fail", "growing.tmp", "追記のみの属性（chattr \\+a）が付いています"}}},
        Statement{.name = "TheDryRunSaysWhatWouldGoToTheTrash",
                  .english = "With **Move to the trash instead** ticked, the files that would go are listed as \"would trash\".",
                  .japanese = R"(**削除せずにごみ箱に移動する** がオンなら、移るファイルは「would trash」として示します。)",
                  .program = kTmpFiles, .tree = {{.path = "a.tmp"}, {.path = "locked.tmp", .flags = FS_IMMUTABLE_FL}},
                  .gone = {"a.tmp"}, .logged = {"FILE a.tmp 1 ごみ箱に移動しました"}, .useTrash = true,
                  .dryRunSays = {{"would trash", "a.tmp", ""}, {"would fail", "locked.tmp", "変更不可の属性"}}}),
    quilltest::RowName());

// What the run leaves in the trash is told apart from what it freed, by the
// summary of the logs and by the notification alike.
TEST_F(GuideRun, TheTrashedFilesAreCountedApartFromTheFreedOnes) {
  for (const Guide& guide : Guides()) {
    EXPECT_TRUE(States(GuideText(guide), guide.name == std::string("English")
                                             ? "count it apart from the deleted files, as recoverable; only deleted files count towards the bytes freed."
                                             : R"(これを削除したファイルとは別に、元に戻せるファイルとして数えます。解放したバイト数に数えるのは削除したファイルだけです。)"))
        << guide.path << " no longer says it";
  }
  const FolderCode code = Compile(kTmpFiles, {});
  log_.WriteStart();  // the day's log as a run begins it
  TempDir dataHome;
  {
    // Lasts for the first run only, so the trash is found in the temporary data folder and the
    // environment is back to normal before the second run.
    ScopedEnv trashHome("XDG_DATA_HOME", dataHome.path().c_str());
    store_.WriteSetting("Quillsweep", "System", "UseTrash", "1");
    Prepare({{.path = "kept-in-trash.tmp", .size = 3000}}, code);
    RunNow(code);
  }
  // The next run of the day deletes: the stage reads the switch afresh.
  store_.WriteSetting("Quillsweep", "System", "UseTrash", "0");
  // The stage keeps the switch and the trash it has once used. Clearing both makes the second run
  // read the setting just written; otherwise it would go on moving files to the trash.
  stage_.useTrash.reset();
  stage_.trash.reset();
  Prepare({{.path = "gone.tmp", .size = 500}}, code);
  // Goes to the stage directly, because RunNow would configure the folder a second time.
  Process(folder_);
  ASSERT_TRUE(Exists(dataHome / "Trash/files/kept-in-trash.tmp"));

  // Both runs wrote to the log of the same day, so one summary has to keep the 3000 bytes of the
  // trash apart from the 500 that were freed.
  const LogSummary summary = SummarizeLogs(programDir_.path(), std::nullopt, 47000.5);
  EXPECT_EQ(summary.total.filesDeleted, 1);
  EXPECT_EQ(summary.total.bytesFreed, 500);
  EXPECT_EQ(summary.total.filesTrashed, 1);
  EXPECT_EQ(summary.total.bytesTrashed, 3000);
  // 3000 bytes divided by 1024 are 2.93, shown as 2.9 KB; the 500 bytes stay below the first unit
  // and are written out.
  EXPECT_EQ(NotificationBody(summary.total).In(Language::English),
            "Files freed: 1 (500 bytes)\nFiles moved to the trash: 1 (2.9 KB, recoverable)\nProtected files: 0");
}

// --- Trying a program first ------------------------------------------------

// Every file below dir with the size and modification time of its bytes,
// leaving out the settings store, which a reader touches.
std::map<std::string, std::string> Contents(const std::string& dir) {
  // Two such maps are equal only if no file was added, removed, resized or given another time, so
  // comparing them shows whether something was written. The path is the key, which also makes a
  // difference easy to read in the failure.
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string path = e.path().string();
    if (path.find("settings.sqlite3") != std::string::npos) continue;
    struct stat st {};
    ::lstat(path.c_str(), &st);
    // The nanoseconds are included because a file rewritten with the same length within the same
    // second would otherwise look untouched.
    files[path] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                  std::to_string(st.st_mtim.tv_nsec);
  }
  return files;
}

// "kind path status" for each file and subfolder: of a run's log, or of the
// dry run's TSV rows; paths below the folder.
std::vector<std::string> LoggedRows(const std::vector<LogEntry>& log, const std::string& folder) {
  // Gives a run's records the same form as PlannedRows gives the dry run's, such as file sub/b.tmp
  // 1, in the order they were written. Folder and run records are left out. The paths must begin
  // with the folder, as a fixed length is cut off.
  std::vector<std::string> rows;
  const std::string base = folder + "/";
  for (const LogEntry& e : log) {
    if (e.kind == kLogFile)
      rows.push_back("file " + (e.file.directory + "/" + e.file.fileName).substr(base.size()) + " " +
                     std::to_string(e.file.status));
    if (e.kind == kLogSubfolder)
      rows.push_back("subfolder " + e.subfolder.path.substr(base.size()) + " " + std::to_string(e.subfolder.status));
  }
  return rows;
}
std::vector<std::string> PlannedRows(const std::string& tsv, const std::string& folder) {
  // Reads kind, path and status from the third, fifth and sixth columns. Testing the kind and the
  // beginning of the path drops headings and rows of other folders, and the length check keeps
  // short rows from being read past their end.
  std::vector<std::string> rows;
  for (const auto& f : TsvRows(tsv))
    if (f.size() > 5 && (f[2] == "file" || f[2] == "subfolder") && f[4].rfind(folder + "/", 0) == 0)
      rows.push_back(f[2] + " " + f[4].substr(folder.size() + 1) + " " + f[5]);
  return rows;
}

// The dry run against the run that follows it, on one tree of every kind of
// entry, with the trash off and on: the same rows in the same order and with
// the same statuses; where the run will fail, the dry run says "would fail"
// and why, where it will trash, "would trash".
class DryRunThenRun : public GuideRun, public ::testing::WithParamInterface<bool> {};

TEST_P(DryRunThenRun, AgreeRowByRow) {
  const bool useTrash = GetParam();
  for (const Guide& guide : Guides()) {
    EXPECT_TRUE(States(GuideText(guide), guide.name == std::string("English")
                                             ? "It deletes nothing and writes nothing: no log, no first-seen date (a file not yet in `SaveDate.lst` counts as first seen now), no setting."
                                             : R"(何も削除せず、何も書き込みません。ログも、初回確認日も（`SaveDate.lst` にまだないファイルは今初めて確認したものとして数えます）、設定も書き込みません。)"))
        << guide.path;
  }
  store_.WriteSetting("Quillsweep", "System", kVersionKey, "210");
  TempDir dataHome;
  std::optional<ScopedEnv> trashHome;
  if (useTrash) {
    trashHome.emplace("XDG_DATA_HOME", dataHome.path().c_str());
    store_.WriteSetting("Quillsweep", "System", "UseTrash", "1");
  }
  // Uses three lists, so each kind of filter acts on files of its own: names alone for list 1, the
  // first-seen date for list 2 and the modification date for list 3. An entry dropped by one
  // filter thus cannot hide what another does.
  const FolderCode code = Compile({R"(GetFile 1, "*.tmp")", R"(GetFile 1, "*.exe")", "Delete 1",
                                   R"(GetFile 2, "*.deb")", "SelectDateI 2, 5", "Delete 2",
                                   R"(GetFile 3, "*.dat")", "SelectDate 3, 1", "Delete 3"},
                                  {.subfolderFiles = true, .deleteSubfolders = true});
  // Puts the ways in which a deletion can fail beside those in which it works. The locked folder
  // stands after the file in it, but the order does not matter, since Prepare sets the flags when
  // the whole tree is there.
  const std::vector<Node> tree{
      {.path = "a.tmp"}, {.path = "A.TMP"},  // case twins
      {.path = "ro.tmp", .readOnly = true},
      {.path = "link.tmp", .kind = Kind::Link}, {.path = "dangling.tmp", .kind = Kind::Dangling},
      {.path = "pipe.tmp", .kind = Kind::Pipe, .size = 0},
      {.path = "setup.exe"},
      {.path = "locked.tmp", .flags = FS_IMMUTABLE_FL}, {.path = "growing.tmp", .flags = FS_APPEND_FL},
      {.path = "frozen/inner.tmp"}, {.path = "frozen", .kind = Kind::Folder, .flags = FS_IMMUTABLE_FL},
      {.path = "mounted.tmp"},
      {.path = "sub/b.tmp"}, {.path = "empty", .kind = Kind::Folder},
      {.path = "linked", .kind = Kind::FolderLink},
      // first seen ten days ago, one of the twins changed since
      {.path = "tool.deb", .seen = 10}, {.path = "Tool.DEB", .size = 2, .seen = 10, .change = Change::Grows},
      // modified on either side of the last midnight
      {.path = "before.dat", .age = 1, .at = kBeforeMidnight}, {.path = "after.dat", .age = 0, .at = kAfterMidnight},
  };
  Prepare(tree, code);
  if (IsSkipped()) return;
  WriteFile(outside_ / "elsewhere", "another mount's");
  // Where the system does not allow the mount, the file stays an ordinary one and is expected to
  // go; the table below asks mounted() which of the two holds.
  BindMount mounted(outside_ / "elsewhere", folder_ + "/mounted.tmp");  // a file on another mount, where allowed
  Configure(code);
  // Taken after the tree is prepared and the folder configured, since both write into the program
  // directory. What differs later comes from the dry runs.
  const auto before = Contents(programDir_.path());
  const auto folderBefore = Contents(folder_);

  // Run twice, for the rows to compare and for the text a user reads. Both come before the real
  // run, which changes the tree they have to judge.
  const DryRunResult tsv = RunDryRun(programDir_.path(), store_, true, Language::Japanese);
  const DryRunResult text = RunDryRun(programDir_.path(), store_, false, Language::Japanese);
  ASSERT_EQ(tsv.status, ExitStatus::Done) << tsv.err;
  EXPECT_EQ(Contents(programDir_.path()), before) << "the dry run wrote into the program directory";
  EXPECT_EQ(Contents(folder_), folderBefore);
  EXPECT_FALSE(Exists(dataHome / "Trash")) << "the dry run made a trash";
  const char* const gone = useTrash ? "would trash" : "would delete";
  for (const auto& [word, name, message] : std::vector<std::array<std::string, 3>>{
           {gone, "a.tmp", ""},
           {gone, "A.TMP", ""},
           {gone, "pipe.tmp", ""},
           {gone, "tool.deb", ""},
           {gone, "before.dat", ""},
           {"protected", "setup.exe", kProtected},
           {"would fail", "locked.tmp", "変更不可の属性（chattr \\+i）が付いています"},
           {"would fail", "growing.tmp", "追記のみの属性（chattr \\+a）が付いています"},
           {"would fail", "frozen/inner.tmp", "フォルダ「" + folder_ + "/frozen」に変更不可の属性"},
           {mounted.mounted() ? "would fail" : gone, "mounted.tmp", mounted.mounted() ? "マウントポイントのため" : ""},
           {"would remove", "sub", ""}}) {
    // Names and messages go into a regular expression unescaped. The optional group lets the
    // message follow directly or after other words, and an empty message asks only for the word
    // and the path.
    EXPECT_TRUE(std::regex_search(text.out, std::regex(word + " +" + folder_ + "/" + name + "( .*)?" + message)))
        << word << " " << name << " " << message << "\n" << text.out;
  }

  // The run that follows does what the dry run said, row by row.
  const auto log = RunNow(code, /*configured=*/true);
  // Compares whole lists, so the order and the status numbers must agree, and an entry that only
  // one of the two runs reports fails the test.
  EXPECT_EQ(PlannedRows(tsv.out, folder_), LoggedRows(log, folder_)) << tsv.out;
  // The twin that has grown since it was seen starts again at 0 and stays, while the other has ten
  // days and goes. The two .dat files show the same for the midnight between them.
  EXPECT_TRUE(Exists(folder_ + "/Tool.DEB"));
  EXPECT_FALSE(Exists(folder_ + "/tool.deb"));
  EXPECT_FALSE(Exists(folder_ + "/before.dat"));
  EXPECT_TRUE(Exists(folder_ + "/after.dat"));
}

INSTANTIATE_TEST_SUITE_P(Trash, DryRunThenRun, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ToTheTrash" : "Deleting"; });

// The records a run writes, kept for the test.
class KeptRecords : public LogSink {
 public:
  // Dropped, since the tests here look at folders, files and subfolders only.
  void Write(const RunRecord&) override {}
  void Write(const FolderRecord& r) override { Keep(kLogFolder, [&](LogEntry& e) { e.folder = r; }); }
  void Write(const FileRecord& r) override { Keep(kLogFile, [&](LogEntry& e) { e.file = r; }); }
  void Write(const SubfolderRecord& r) override { Keep(kLogSubfolder, [&](LogEntry& e) { e.subfolder = r; }); }
  std::vector<LogEntry> entries;

 private:
  // Puts each record into the entry type that reading a log gives, with the kind set to match the
  // part that is filled, so that LoggedRows works on both.
  void Keep(std::uint8_t kind, const std::function<void(LogEntry&)>& fill) {
    LogEntry e{};
    e.kind = kind;
    fill(e);
    entries.push_back(std::move(e));
  }
};

// A run that crosses midnight between two first-seen filters: the second
// sees what the first recorded, and the dry run, which records nothing, sees
// it too. Both start at the same moment before midnight.
TEST_F(GuideRun, TheDryRunSeesTheFirstSeenDatesTheRunRecordsOnItsWay) {
  // The first filter keeps age 0 and the second asks for at least 1, so a file passes both only if
  // a midnight falls between them and the second knows the date the first met. old.new, seen long
  // before, already fails the first filter.
  const FolderCode code = Compile({R"(GetFile 1, "*.new")", "SelectDateI 1, 0, 0", "SelectDateI 1, 1", "Delete 1"}, {});
  Prepare({{.path = "x.new"}, {.path = "changed.new", .seen = 5, .change = Change::Grows}, {.path = "old.new", .seen = 5}},
          code);
  Configure(code);
  auto crossMidnight = [&] {
    // The first reading still gives 23:59:59 and the next one midnight, so x.new is first seen on
    // one day and is a day old for the second filter.
    clock_.now = DayTime(1, 24 * 3600 - 1);  // 23:59:59: the first filter before midnight, the second after
    clock_.ticking = true;
  };
  KeptRecords planned, done;
  // Handed to the first of the two runs, which makes it a dry run; the second gets a null pointer
  // and deletes.
  DryRunPlan plan;
  RunRecord dryRecord, runRecord;
  // The clock is set again before the second run because the first has moved it. The dry run has
  // to come first, as the real one deletes the files and records their dates.
  crossMidnight();
  RunEveryFolder(programDir_.path(), store_, window_, planned, dryRecord, &plan);
  crossMidnight();
  RunEveryFolder(programDir_.path(), store_, window_, done, runRecord, nullptr);
  clock_.ticking = false;

  // Checked against fixed rows before the two runs are compared. If no midnight had fallen between
  // the filters, both lists would be empty and would agree without showing anything.
  EXPECT_EQ(LoggedRows(done.entries, folder_), (std::vector<std::string>{"file changed.new 1", "file x.new 1"}))
      << "the run did not cross midnight between the two filters";
  EXPECT_EQ(LoggedRows(planned.entries, folder_), LoggedRows(done.entries, folder_));
}

}  // namespace
}  // namespace quill::testing
