// The user install as the README gives it: scripts/install.sh into a fresh
// prefix, the installed programs run there, scripts/uninstall.sh takes the
// programs and entries away and leaves the data; the daily timer for prefixes
// of every kind, and the manual pages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/program_run.h"
#include "support/named_row.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool IsLink(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The Exec line of a desktop entry, as written.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string ExecLine(const std::string& entry) {
  const std::string text = ReadFile(entry);
  const std::size_t at = text.find("\nExec=");
  if (at == std::string::npos) return "";
  return text.substr(at + 6, text.find('\n', at + 1) - at - 6);
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"Quillrun", "Quillconf", "quillsweep-log"}) {
      if (!IsExecutable(BinDir() + "/" + program)) {
        GTEST_SKIP() << program << " is not built in " << BinDir();
      }
    }
    // Only what a fresh user account has: no settings, no program directory,
    // and no systemd user session that a timer could be enabled in.
    env = {{"PREFIX", prefix},
           {"XDG_CONFIG_HOME", config},
           {"XDG_RUNTIME_DIR", temp.path()},
           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + temp / "no-bus"},
           {"BUILD_DIR", QUILL_BUILD_DIR},
           {"QT_QPA_PLATFORM", "offscreen"},
           {"XDG_RUNTIME_DIR", PrivateRuntimeDir(temp.path())},
           {"LC_ALL", "C.UTF-8"}};
  }

  Ran Script(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/bin/bash", QUILL_SOURCE_DIR "/scripts/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, env, temp.path(), 120);
  }

  TempDir temp;
  std::string prefix = temp / "home/.local";
  std::string config = temp / "home/.config";
  std::string programDir = prefix + "/lib/quillsweep";
  Env env;
};

TEST_F(Install, InstallRunReadAndUninstallKeepingTheData) {
  Ran installed = Script("install.sh", {"--no-build", "--autostart"});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

  const std::string launcher = prefix + "/share/applications/quillsweep-quillconf.desktop";
  const std::string autostart = config + "/autostart/quillsweep-quillrun.desktop";
  const std::vector<std::string> programs = {"Quillrun", "Quillconf", "quillsweep-log", "quillsweep-setup"};
  for (const std::string& p : programs) {
    EXPECT_TRUE(IsExecutable(programDir + "/" + p)) << p;
    // On the path, as the manual pages' examples use them.
    EXPECT_TRUE(IsLink(prefix + "/bin/" + p) && IsExecutable(prefix + "/bin/" + p)) << p;
  }
  // One line per step, none of the build's or CMake's own.
  EXPECT_LE(Lines(installed.out).size(), 6u) << installed.out;
  EXPECT_FALSE(Has(installed.out, "-- ")) << installed.out;
  EXPECT_TRUE(Has(installed.out, "Installed the programs into " + programDir)) << installed.out;
  EXPECT_TRUE(Has(installed.out, "Quillrun starts at log-on: " + config)) << installed.out;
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
    ADD_FAILURE() << "desktop-file-validate is missing (Debian package desktop-file-utils)";
  }

  // The installed editor finds its program directory and its store: it
  // creates Code.lst beside itself. It keeps running, so it is ended here.
  SeedStore(config);
  {
    Child editor({programDir + "/Quillconf"}, env, temp.path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Exists(programDir + "/Code.lst") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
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

  const std::vector<std::string> dataFiles = FilesBelow(programDir);
  WriteFile(config + "/quillsweep/settings.sqlite3.lock", "");  // as a conversion at start-up leaves it
  Ran removed = Script("uninstall.sh", {});
  ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
  // It says what it kept, and where.
  EXPECT_TRUE(Has(removed.out, "Kept your data in " + programDir + ": Code.lst, 1 daily log(s)\n")) << removed.out;
  EXPECT_TRUE(Has(removed.out, "Kept your settings in " + config + "/quillsweep/settings.sqlite3\n")) << removed.out;
  EXPECT_TRUE(Has(removed.out, "Removed the log-on entry " + autostart)) << removed.out;
  // Only the data is left: Code.lst, the log, the store.
  std::vector<std::string> left;
  for (const std::string& f : FilesBelow(prefix)) left.push_back(f);
  std::vector<std::string> data;
  for (const std::string& f : dataFiles) {
    if (std::find(programs.begin(), programs.end(), f) == programs.end() && f != "quillrun-window.so")
      data.push_back("lib/quillsweep/" + f);
  }
  EXPECT_EQ(left, data);
  EXPECT_EQ(data.size(), 2u) << "Code.lst and the log of the day";
  EXPECT_FALSE(Exists(autostart));
  EXPECT_TRUE(Exists(config + "/quillsweep/settings.sqlite3"));

  Ran purged = Script("uninstall.sh", {"--purge"});
  ASSERT_EQ(purged.status, 0) << purged.out << purged.err;
  EXPECT_EQ(FilesBelow(prefix), std::vector<std::string>{});
  EXPECT_FALSE(Exists(programDir));
  EXPECT_EQ(FilesBelow(config + "/quillsweep"), std::vector<std::string>{}) << "the store and its lock file go";
  EXPECT_TRUE(Has(purged.out, "Removed the settings from " + config + "/quillsweep: settings.sqlite3, ")) << purged.out;
  EXPECT_TRUE(Has(purged.out, ", settings.sqlite3.lock\n")) << purged.out;
  EXPECT_TRUE(Has(purged.out, "Removed the data from " + programDir + ": Code.lst, ")) << purged.out;
}

TEST_F(Install, TheManualPagesComeAndGoAndAproposFindsThem) {
  ASSERT_EQ(Script("install.sh", {"--no-build"}).status, 0);
  const std::string man = prefix + "/share/man";
  if (!IsExecutable("/usr/bin/man") || !IsExecutable("/usr/bin/mandb")) {
    GTEST_SKIP() << "man or mandb is missing (Debian package man-db)";
  }
  for (const char* page : {"Quillrun.1", "Quillconf.1", "quillsweep-log.1", "quillsweep-setup.1"}) {
    // The C locale cannot show the log's full-width solidus: the page says so instead of a warning.
    for (const char* locale : {"C.UTF-8", "C"}) {
      Ran shown = RunProgram({"/usr/bin/man", "--warnings", "-l", man + "/man1/" + page},
                             {{"MANWIDTH", "80"}, {"LC_ALL", locale}, {"MAN_KEEP_FORMATTING", ""}}, temp.path());
      EXPECT_EQ(shown.status, 0) << page << shown.err;
      EXPECT_EQ(shown.err, "") << page << " " << locale;
      for (const char* part : {"SYNOPSIS", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES"})
        EXPECT_TRUE(Has(shown.out, part)) << page << " has no " << part;
      if (std::string(page) == "Quillrun.1") {
        EXPECT_TRUE(Has(shown.out, std::string(locale) == "C" ? "YYYY<U+FF0F>MM<U+FF0F>DD.QS" : "YYYY／MM／DD.QS"))
            << locale << shown.out;
      }
    }
  }
  // What apropos lists is the index of the pages' NAME lines; each names Quillsweep.
  ASSERT_EQ(RunProgram({"/usr/bin/mandb", "--quiet", man}, {}, temp.path()).status, 0);
  Ran found = RunProgram({"/usr/bin/apropos", "quillsweep"}, {{"MANPATH", man}}, temp.path());
  std::vector<std::string> names;
  for (const std::string& line : Lines(found.out)) names.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(names, (std::vector<std::string>{"Quillconf", "Quillrun", "quillsweep-log", "quillsweep-setup"}))
      << found.out << found.err;

  Ran removed = Script("uninstall.sh", {});
  ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_FALSE(Exists(man + "/man1/Quillrun.1"));
  EXPECT_FALSE(Exists(man + "/index.db")) << "an index with no page left goes too";
}

// The daily timer for a prefix of each kind: systemd takes the program's path
// literally (a per cent sign doubled), and a path it cannot take is refused
// with a message and exit status 1, leaving no unit behind.
struct TimerPath : quilltest::NamedRow {
  const char* folder;      // the prefix's last folder
  const char* execFolder;  // as ExecStart writes it; nullptr when refused
  const char* why;         // the refusal's words
};

const TimerPath kTimerPaths[] = {
    {{"Blank"}, "my dir", "my dir", ""},
    {{"PerCentSpecifier"}, "100%h", "100%%h", ""},
    {{"Dollar"}, "a$HOME$$b", "a$HOME$$b", ""},
    {{"AmpersandAndSemicolon"}, "a&b;c", "a&b;c", ""},
    {{"NotAscii"}, "設定 フォルダ", "設定 フォルダ", ""},
    {{"DoubleQuote"}, "q\"uote", nullptr, "holds a quote, a backslash or a control character"},
    {{"SingleQuote"}, "it's", nullptr, "holds a quote, a backslash or a control character"},
    {{"Tab"}, "a\tb", nullptr, "holds a quote, a backslash or a control character"},
    {{"NotUtf8"}, "a\xff", nullptr, "reads unit files as UTF-8"},
    {{"Backslash"}, "back\\slash", nullptr, "CMake cannot install into a path with a backslash"},
};

class InstallTimer : public Install, public ::testing::WithParamInterface<TimerPath> {};

TEST_P(InstallTimer, WritesAUnitThatRunsTheInstalledQuillrunOrSaysWhyNot) {
  const TimerPath& row = GetParam();
  prefix = temp / (std::string("home/") + row.folder);
  programDir = prefix + "/lib/quillsweep";
  env["PREFIX"] = prefix;
  const std::string units = config + "/systemd/user";
  Ran installed = Script("install.sh", {"--no-build", "--timer"});
  if (!row.execFolder) {
    EXPECT_EQ(installed.status, 1) << installed.out << installed.err;
    EXPECT_TRUE(Has(installed.err, row.why)) << installed.err;
    EXPECT_FALSE(Exists(units + "/quillsweep.service"));
    EXPECT_FALSE(Exists(units + "/quillsweep.timer"));
    return;
  }
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  const std::string service = ReadFile(units + "/quillsweep.service");
  EXPECT_TRUE(Has(service, "\nExecStart=\"" + temp / "home/" + row.execFolder + "/lib/quillsweep/Quillrun\" --no-window\n"))
      << service;
  for (const char* line : {"\nOnCalendar=daily\n", "\nPersistent=true\n", "\nWantedBy=timers.target\n"})
    EXPECT_TRUE(Has(ReadFile(units + "/quillsweep.timer"), line)) << line;
  // No session here: the one line says how to enable it.
  EXPECT_TRUE(Has(installed.out, "systemctl --user enable --now quillsweep.timer")) << installed.out;
  if (IsExecutable("/usr/bin/systemd-analyze")) {
    // verify finds the program the unit names: a path read otherwise names a missing one.
    Ran verified = RunProgram({"/usr/bin/systemd-analyze", "verify", "--man=no", units + "/quillsweep.service",
                               units + "/quillsweep.timer"},
                              {}, temp.path());
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_EQ(verified.out + verified.err, "");
  } else {
    ADD_FAILURE() << "systemd-analyze is missing (Debian package systemd)";
  }
  Ran removed = Script("uninstall.sh", {});
  ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_TRUE(Has(removed.out, "Removed the daily timer " + units + "/quillsweep.timer")) << removed.out;
  EXPECT_FALSE(Exists(units + "/quillsweep.service"));
  EXPECT_FALSE(Exists(units + "/quillsweep.timer"));
}

INSTANTIATE_TEST_SUITE_P(Prefixes, InstallTimer, ::testing::ValuesIn(kTimerPaths), quilltest::RowName());

TEST_F(Install, TheTimerOfAnotherInstallIsKept) {
  ASSERT_EQ(Script("install.sh", {"--no-build"}).status, 0);
  const std::string units = config + "/systemd/user";
  WriteFile(units + "/quillsweep.service", "[Service]\nExecStart=/usr/lib/quillsweep/Quillrun --no-window\n");
  Ran removed = Script("uninstall.sh", {});
  ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
  EXPECT_TRUE(Has(removed.out, "Kept " + units + "/quillsweep.timer: it runs another Quillrun")) << removed.out;
  EXPECT_TRUE(Exists(units + "/quillsweep.service"));
}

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
