// The user install as the README gives it: scripts/install.sh into a fresh
// prefix, the installed programs run there, scripts/uninstall.sh takes the
// programs and entries away and leaves the data.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "program_run.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// lstat looks at the entry itself, so a link counts even when its target is gone.
bool IsLink(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The Exec line of a desktop entry, as written.
std::string ExecLine(const std::string& entry) {
  const std::string text = ReadFile(entry);
  // The newline in the search ties the match to the start of a line, so TryExec= is not taken for
  // it. The 6 is the length of that search text: in "[x]\nExec=abc\n" at is 3, the value starts at
  // 9 and its length is 12 - 3 - 6 = 3. When no newline follows, the length is huge and substr
  // stops at the end of the text.
  const std::size_t at = text.find("\nExec=");
  if (at == std::string::npos) return "";
  return text.substr(at + 6, text.find('\n', at + 1) - at - 6);
}

// Each test installs into a home of its own below temp. The scripts learn of it through env, which
// holds copies of the paths, so a test that changes prefix must also set programDir and
// env["PREFIX"] again.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests install with --no-build, so the programs must have been built before.
    for (const char* program : {"Quillrun", "Quillconf", "quillsweep-log"}) {
      if (!IsExecutable(BinDir() + "/" + program)) {
        GTEST_SKIP() << program << " is not built in " << BinDir();
      }
    }
    // Only what a fresh user account has: no settings, no program directory.
    env = {{"PREFIX", prefix},
           {"XDG_CONFIG_HOME", config},
           {"BUILD_DIR", QUILL_BUILD_DIR},
           {"QT_QPA_PLATFORM", "offscreen"},
           {"LC_ALL", "C.UTF-8"}};
  }

  Ran Script(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/bash", QUILL_SOURCE_DIR "/scripts/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, env, temp.path(), 120);
  }

  // The order of these members matters: prefix and config are made from temp, and programDir from
  // prefix.
  TempDir temp;
  std::string prefix = temp / "home/.local";
  std::string config = temp / "home/.config";
  std::string programDir = prefix + "/lib/quillsweep";
  Env env;
};

// One long course in which each step needs what the one before left: install, start the editor,
// run, read the log, uninstall, then purge. The ASSERTs stand where going on would only repeat the
// same failure.
TEST_F(Install, InstallRunReadAndUninstallKeepingTheData) {
  Ran installed = Script("install.sh", {"--no-build", "--autostart"});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

  const std::string launcher = prefix + "/share/applications/quillsweep-quillconf.desktop";
  const std::string autostart = config + "/autostart/quillsweep-quillrun.desktop";
  const std::vector<std::string> programs = {"Quillrun", "Quillconf", "quillsweep-log"};
  for (const std::string& p : programs) EXPECT_TRUE(IsExecutable(programDir + "/" + p)) << p;
  EXPECT_TRUE(IsLink(prefix + "/bin/quillsweep-log"));
  EXPECT_TRUE(Exists(prefix + "/share/icons/hicolor/scalable/apps/quillsweep.svg"));
  EXPECT_TRUE(Exists(prefix + "/share/icons/hicolor/48x48/apps/quillsweep.png"));
  EXPECT_EQ(ExecLine(launcher), "\"" + programDir + "/Quillconf\"");
  EXPECT_EQ(ExecLine(autostart), "\"" + programDir + "/Quillrun\"");

  if (IsExecutable("/usr/bin/desktop-file-validate")) {
    for (const std::string& entry :
         {launcher, autostart, prefix + "/share/quillsweep/quillsweep-quillrun.desktop"}) {
      Ran valid = RunProgram({"/usr/bin/desktop-file-validate", entry}, {}, temp.path());
      EXPECT_EQ(valid.status, 0) << entry << "\n" << valid.out << valid.err;
      EXPECT_EQ(valid.out + valid.err, "") << entry;
    }
  } else {
    // A missing validator fails the test instead of skipping it, but the steps below still run.
    ADD_FAILURE() << "desktop-file-validate is missing (Debian package desktop-file-utils)";
  }

  // The installed editor finds its program directory and its store: it
  // creates Code.lst beside itself. It keeps running, so it is ended here.
  SeedStore(config);
  {
    Child editor({programDir + "/Quillconf"}, env, temp.path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop ends as soon as the file appears, or after 20 seconds. A timeout is not reported
    // here but by the ASSERT below, once the editor has ended and its output can be shown.
    while (!Exists(programDir + "/Code.lst") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The file's existence shows only that it was created, not that the editor has finished with
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    editor.Kill();
    Ran ended = editor.Wait(10);
    ASSERT_TRUE(Exists(programDir + "/Code.lst")) << ended.out << ended.err;
  }

  Ran run = RunProgram({programDir + "/Quillrun"}, env, temp.path(), 60);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // The reader through its link in bin/ finds today's log in the program directory.
  Ran read = RunProgram({prefix + "/bin/quillsweep-log"}, env, temp.path());
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  EXPECT_TRUE(Has(read.out, "Log " + programDir + "/")) << read.out;
  EXPECT_TRUE(Has(read.out, "Run 1, started ")) << read.out;
  EXPECT_TRUE(Has(read.out, "done: プログラムレベルは正常終了しました")) << read.out;

  // Listed before the uninstall, so that the expected remains come from what the programs really
  // wrote.
  const std::vector<std::string> dataFiles = FilesBelow(programDir);
  Ran removed = Script("uninstall.sh", {});
  ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
  // Only the data is left: Code.lst, the log, the store.
  std::vector<std::string> left;
  for (const std::string& f : FilesBelow(prefix)) left.push_back(f);
  std::vector<std::string> data;
  // Takes the programs out of the earlier list and puts the rest in terms of prefix: Code.lst
  // becomes lib/quillsweep/Code.lst. The vectors are compared element by element, so the order of
  // the listing must be kept.
  for (const std::string& f : dataFiles) {
    if (f != "Quillrun" && f != "quillrun-window.so" && f != "Quillconf" && f != "quillsweep-log")
      data.push_back("lib/quillsweep/" + f);
  }
  EXPECT_EQ(left, data);
  // Guards the comparison above, which two empty lists would pass as well.
  EXPECT_EQ(data.size(), 2u) << "Code.lst and the log of the day";
  EXPECT_FALSE(Exists(autostart));
  // The store lies under config, not under prefix, so the listing above cannot show it.
  EXPECT_TRUE(Exists(config + "/quillsweep/settings.sqlite3"));

  // The programs are already gone at this point: a purge must also work after a plain uninstall.
  Ran purged = Script("uninstall.sh", {"--purge"});
  ASSERT_EQ(purged.status, 0) << purged.out << purged.err;
  EXPECT_EQ(FilesBelow(prefix), std::vector<std::string>{});
  EXPECT_FALSE(Exists(programDir));
  EXPECT_FALSE(Exists(config + "/quillsweep/settings.sqlite3"));
}

TEST_F(Install, TheDailyTimerAndTheManualPagesComeAndGo) {
  // A prefix with a blank and a per cent sign: the unit quotes them.
  prefix = temp / "home/my dir %h";
  // Its initializer ran with the old prefix, so it has to be built again.
  programDir = prefix + "/lib/quillsweep";
  env["PREFIX"] = prefix;
  Ran installed = Script("install.sh", {"--no-build", "--timer"});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  const std::string units = config + "/systemd/user";
  // systemd expands per cent specifiers in a unit, so the folder "my dir %h" must be written "my
  // dir %%h", and the quotes keep its blank from splitting the path. In the expression / binds
  // tighter than +, so the path is joined first.
  EXPECT_TRUE(Has(ReadFile(units + "/quillsweep.service"),
                  "\nExecStart=\"" + temp / "home/my dir %%h/lib/quillsweep/Quillrun\" --no-window\n"))
      << ReadFile(units + "/quillsweep.service");
  // The newlines on both sides make each of these match a whole line, not a part of a longer one.
  for (const char* line : {"\nOnCalendar=daily\n", "\nPersistent=true\n", "\nWantedBy=timers.target\n"})
    EXPECT_TRUE(Has(ReadFile(units + "/quillsweep.timer"), line)) << line;

  const std::string man = prefix + "/share/man";
  // The colon at the end of MANPATH adds the system's own manual path after that of the prefix.
  if (IsExecutable("/usr/bin/systemd-analyze")) {
    // The units' Documentation= names Quillrun(1): verify looks it up.
    Ran verified = RunProgram({"/usr/bin/systemd-analyze", "verify", units + "/quillsweep.service",
                               units + "/quillsweep.timer"},
                              {{"MANPATH", man + ":"}}, temp.path());
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_EQ(verified.out + verified.err, "");
  } else {
    ADD_FAILURE() << "systemd-analyze is missing (Debian package systemd)";
  }
  if (IsExecutable("/usr/bin/man")) {
    for (const char* page : {"Quillrun.1", "Quillconf.1", "quillsweep-log.1"}) {
      // -l formats the page from the given file, so man does not search for an installed one. The
      // fixed width keeps the layout independent of the terminal.
      Ran shown = RunProgram({"/usr/bin/man", "--warnings", "-l", man + "/man1/" + page},
                             {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}, {"MAN_KEEP_FORMATTING", ""}}, temp.path());
      EXPECT_EQ(shown.status, 0) << page << shown.err;
      EXPECT_EQ(shown.err, "") << page;
      for (const char* part : {"SYNOPSIS", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES"})
        EXPECT_TRUE(Has(shown.out, part)) << page << " has no " << part;
    }
  } else {
    ADD_FAILURE() << "man is missing (Debian package man-db)";
  }

  Ran removed = Script("uninstall.sh", {});
  ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_FALSE(Exists(units + "/quillsweep.service"));
  EXPECT_FALSE(Exists(units + "/quillsweep.timer"));
  EXPECT_FALSE(Exists(man + "/man1/Quillrun.1"));
}

// Puts a file of the user's own beside two that carry names of the program's data. The purge must
// take the two and leave notes.txt, and with it the folder that holds it.
TEST_F(Install, PurgeLeavesFilesThatAreNotQuillsweeps) {
  ASSERT_EQ(Script("install.sh", {"--no-build"}).status, 0);
  WriteFile(programDir + "/notes.txt", "mine");
  WriteFile(programDir + "/2026／12／20.QS", "log");
  WriteFile(programDir + "/SaveDate.lst", "");
  Ran purged = Script("uninstall.sh", {"--purge"});
  ASSERT_EQ(purged.status, 0) << purged.out << purged.err;
  EXPECT_EQ(FilesBelow(prefix), std::vector<std::string>{"lib/quillsweep/notes.txt"});
}

}  // namespace
}  // namespace quill::testing
