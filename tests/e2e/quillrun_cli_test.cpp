// Quillrun's command line, run as a user or a timer would: every form with
// its exit status and output, and the dry run against the run it predicts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "platform/file_listing.h"
#include "platform/ole_date.h"
#include "platform/packed_record.h"
#include "settings/settings_store.h"
#include "support/program_run.h"
#include "support/named_row.h"
#include "support/temp_dir.h"
#include "support/throwaway_user.h"
#include "support/tsv_rows.h"

namespace quill::testing {
namespace {

// Every file below dir with its bytes: what "nothing changed" compares.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& f : FilesBelow(dir)) files[f] = ReadFile(dir + "/" + f);
  return files;
}

class QuillrunCli : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = InstallRunAndReader(programDir); !missing.empty()) GTEST_SKIP() << missing;
    MakeDirs(scratch);
    SeedStore(config);
    WriteFile(work + "/a.tmp", "aa");
    WriteFile(work + "/notes.txt", "kept");
    AppendFolderCode(programDir, Folder(work, {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}}));
  }

  static FolderCode Folder(const std::string& path, std::vector<std::pair<std::uint8_t, std::string>> lines,
                           bool subfolders = false) {
    FolderCode code;
    code.path = path;
    code.subfolderFiles = code.deleteSubfolders = subfolders ? kTrue : kFalse;
    code.opcodes = {0};
    code.arguments = {""};
    for (auto& [op, arg] : lines) {
      code.opcodes.push_back(op);
      code.arguments.push_back(arg);
    }
    return code;
  }

  Ran Quillrun(std::vector<std::string> args, Env extra = {}) {
    args.insert(args.begin(), programDir + "/Quillrun");
    Env env = {{"XDG_CONFIG_HOME", config}, {"QT_QPA_PLATFORM", "offscreen"}, {"LC_ALL", "C.UTF-8"}};
    for (auto& [k, v] : extra) env[k] = v;
    return RunProgram(args, env, scratch, 60);
  }
  // The program directory, the store and the folders, file by file.
  std::map<std::string, std::string> State() const {
    std::map<std::string, std::string> state;
    for (const std::string& dir : {programDir, config, work, std::string(temp / "tree"), std::string(temp / "dated")})
      for (auto& [name, bytes] : Snapshot(dir)) state[dir + "/" + name] = bytes;
    return state;
  }
  std::vector<std::string> Logs() {
    std::vector<std::string> logs;
    for (const std::string& f : FilesBelow(programDir))
      if (f.size() > 3 && f.compare(f.size() - 3, 3, ".QS") == 0) logs.push_back(f);
    return logs;
  }

  TempDir temp;
  std::string programDir = temp / "program";
  std::string config = temp / "config";
  std::string work = temp / "work";
  std::string scratch = temp / "scratch";
};

// No display at all: neither X nor Wayland, and Qt left to choose.
const Env kNoDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};

struct CliCase : quilltest::NamedRow {
  std::vector<std::string> args;
  Env env;
  int status;
  const char* out;  // a part of stdout ("" for empty stdout)
  const char* err;  // a part of stderr ("" for empty stderr, nullptr: the toolkit may speak)
  bool runs;        // deletes a.tmp and writes the log; otherwise no file changes
};

class Forms : public QuillrunCli, public ::testing::WithParamInterface<CliCase> {};

TEST_P(Forms, ExitWithTheirStatusAndTouchOnlyWhatTheyShould) {
  const CliCase& c = GetParam();
  const auto before = State();
  const Ran ran = Quillrun(c.args, c.env);
  EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
  if (*c.out) {
    EXPECT_NE(ran.out.find(c.out), std::string::npos) << ran.out;
  } else {
    EXPECT_EQ(ran.out, "");
  }
  if (c.err && *c.err) {
    EXPECT_NE(ran.err.find(c.err), std::string::npos) << ran.err;
  } else if (c.err) {
    EXPECT_EQ(ran.err, "");
  }
  if (c.runs) {
    EXPECT_FALSE(Exists(work + "/a.tmp"));
    EXPECT_EQ(Logs().size(), 1u);
  } else {
    EXPECT_EQ(State(), before) << "files changed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Forms,
    ::testing::Values(
        CliCase{{"Help"}, {"--help"}, {}, 0, "Exit status: 0", "", false},
        CliCase{{"Version"}, {"--version"}, {}, 0, "Quillrun 2.10", "", false},
        CliCase{{"HelpWins"}, {"--dry-run", "--help"}, {}, 0, "Usage: Quillrun", "", false},
        CliCase{{"UnknownOption"}, {"--fast"}, {}, 2, "", "Quillrun: unknown option '--fast'\nTry", false},
        CliCase{{"ShortOption"}, {"-n"}, {}, 2, "", "unknown option '-n'", false},
        CliCase{{"ValueWhereNoneBelongs"}, {"--now=yes"}, {}, 2, "", "option '--now' takes no value", false},
        CliCase{{"FileName"}, {"a.tmp"}, {}, 2, "", "unexpected argument 'a.tmp'", false},
        CliCase{{"TsvWithoutDryRun"}, {"--tsv"}, {}, 2, "", "--tsv belongs to --dry-run", false},
        CliCase{{"BadAmongGood"}, {"--no-window", "--bogus"}, {}, 2, "", "unknown option '--bogus'", false},
        CliCase{{"DryRun"}, {"--dry-run"}, kNoDisplay, 0, "would delete /", "", false},
        CliCase{{"DryRunTsv"}, {"--dry-run", "--tsv"}, {}, 0, "run\toffset\tkind\t", "", false},
        CliCase{{"NoDisplay"}, {}, kNoDisplay, 1, "", "Quillrun: no graphical display", false},
        CliCase{{"NoDisplayNow"}, {"--now"}, kNoDisplay, 1, "", "Quillrun: no graphical display", false},
        CliCase{{"NoWindowNeedsNoDisplay"}, {"--no-window"}, kNoDisplay, 0, "", "", true},
        CliCase{{"Window"}, {}, {}, 0, "", nullptr, true}),
    quilltest::RowName());

// Without a window the messages come in the language the environment chooses;
// the store that could not be used stays as it was.
TEST_F(QuillrunCli, TheTerminalSpeaksTheChosenLanguage) {
  const std::string store = config + "/quillsweep/settings.sqlite3";
  WriteFile(store, std::string(4096, 'x'));
  for (const auto& [language, said] :
       {std::pair{"en", "Quillrun: The settings file \"" + store + "\" cannot be used.\n"},
        std::pair{"ja", "Quillrun: 設定ファイル「" + store + "」を使用できません。\n"}}) {
    const Ran ran = Quillrun({"--no-window"}, {{"QUILLSWEEP_LANG", language}});
    EXPECT_EQ(ran.status, 1) << ran.err;
    EXPECT_EQ(ran.err.rfind(said, 0), 0u) << ran.err;
  }
  EXPECT_EQ(ReadFile(store), std::string(4096, 'x'));
}

TEST_F(QuillrunCli, NowSkipsTheCountdownAndNoWindowNeedsNone) {
  SettingsStore(config + "/quillsweep/settings.sqlite3").WriteSetting("Quillsweep", "System", "WaitTime", "30");
  for (const char* form : {"--now", "--no-window"}) {
    WriteFile(work + "/a.tmp", "aa");
    const auto started = std::chrono::steady_clock::now();
    const Ran ran = Quillrun({form});
    EXPECT_EQ(ran.status, 0) << form << ran.err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << form;
    EXPECT_FALSE(Exists(work + "/a.tmp")) << form;
  }
}

TEST_F(QuillrunCli, QuillconfWithoutADisplaySaysSoInOneLine) {
  if (!IsExecutable(BinDir() + "/Quillconf")) GTEST_SKIP() << "Quillconf is not built in " << BinDir();
  CopyExecutable(BinDir() + "/Quillconf", programDir + "/Quillconf");
  const auto before = State();
  Env env = kNoDisplay;
  env["XDG_CONFIG_HOME"] = config;
  const Ran ran = RunProgram({programDir + "/Quillconf"}, env, scratch, 30);
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "Quillconf: no graphical display (DISPLAY is not set); it needs a desktop session\n");
  EXPECT_EQ(State(), before);
}

TEST_F(QuillrunCli, AFolderThatEndsInErrorGivesExitStatusOne) {
  AppendFolderCode(programDir, Folder(temp / "missing", {}));
  const Ran ran = Quillrun({"--no-window"});
  EXPECT_EQ(ran.status, 1) << ran.err;
  EXPECT_FALSE(Exists(work + "/a.tmp"));  // the other folder ran as usual
}

// Damaged program files: the dry run gives the run's messages, exit status 1,
// and writes nothing.
struct DamageCase : quilltest::NamedRow {
  const char* file;
  std::string bytes;
  const char* where;  // the dry run's line that carries the error
};

class Damaged : public QuillrunCli, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(Damaged, DryRunReportsWhatTheRunWouldLogAndWritesNothing) {
  const DamageCase& c = GetParam();
  AppendFolderCode(programDir, Folder(temp / "dated", {{kGetFile, "1, \"*.*\""}, {kSelectDateI, "1, 30"}, {kDelete, "1"}}));
  WriteFile(temp / "dated/x.dat", "x");
  const std::string code = ReadFile(programDir + "/Code.lst");
  WriteFile(programDir + "/" + c.file, c.file == std::string("Code.lst") ? code + c.bytes : c.bytes);
  const auto before = State();

  const Ran dry = Quillrun({"--dry-run", "--tsv"});
  EXPECT_EQ(dry.status, 1) << dry.out << dry.err;
  EXPECT_EQ(State(), before);

  // The run writes the same error text into its log.
  ASSERT_EQ(Quillrun({"--no-window"}).status, 1);
  const Ran log = RunProgram({programDir + "/quillsweep-log", "--tsv"}, {}, scratch);
  auto errorRows = [&](const std::string& tsv) {
    std::vector<std::string> rows;
    for (const auto& f : TsvRows(tsv))
      if (f.size() > 6 && f[2] == c.where && f[5] == "128") rows.push_back(f[3] + " " + f[6]);
    return rows;
  };
  EXPECT_EQ(errorRows(dry.out), errorRows(log.out)) << dry.out << log.out;
  EXPECT_FALSE(errorRows(dry.out).empty()) << dry.out;
  EXPECT_NE(dry.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Damaged,
                         ::testing::Values(DamageCase{{"CodeLstCutShort"}, "Code.lst", "\x05\x04", "run"},
                                           DamageCase{{"SaveDateLstCutShort"}, "SaveDate.lst", "\x10\x00/x", "folder"}),
                         quilltest::RowName());

// The rows of quillsweep-log --tsv (or of the dry run) that name a file or
// subfolder that went (or would go): "file /path" and "subfolder /path".
std::set<std::string> Gone(const std::string& tsv) {
  std::set<std::string> gone;
  for (const auto& f : TsvRows(tsv))
    if (f.size() > 5 && (f[2] == "file" || f[2] == "subfolder") && f[5] == "1") gone.insert(f[2] + " " + f[4]);
  return gone;
}

TEST_F(QuillrunCli, TheDryRunListsWhatTheRunThenDeletes) {
  // A tree with deletions, protected names, a subfolder that empties and one
  // that keeps a file, and first-seen dates: old.dat was seen 100 days ago,
  // new.dat never (it counts as seen now, so it stays).
  const std::string t = temp / "tree";
  WriteFile(t + "/b.tmp", "b");
  WriteFile(t + "/setup.exe", "MZ");
  WriteFile(t + "/empties/c.tmp", "c");
  WriteFile(t + "/empties/deeper/d.tmp", "d");
  WriteFile(t + "/keeps/e.tmp", "e");
  WriteFile(t + "/keeps/keep.txt", "k");
  AppendFolderCode(programDir, Folder(t, {{kGetFile, "1, \"*.tmp\""}, {kGetFile, "1, \"*.exe\""}, {kDelete, "1"}},
                                      /*subfolders=*/true));
  const std::string d = temp / "dated";
  WriteFile(d + "/old.dat", "o");
  WriteFile(d + "/new.dat", "n");
  AppendFolderCode(programDir, Folder(d, {{kGetFile, "1, \"*.dat\""}, {kSelectDateI, "1, 30"}, {kDelete, "1"}}));
  const FileFacts old = GetFileFacts(d + "/old.dat");
  PackedWriter store;
  store.String(d + "/old.dat");
  store.String(std::to_string(old.length));
  store.Byte(old.attributes);
  store.Date(old.modified);
  store.Date(old.modified - 100);
  WriteFile(programDir + "/SaveDate.lst", store.Take());

  const auto before = State();
  const Ran dry = Quillrun({"--dry-run", "--tsv"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(State(), before) << "the dry run changed files";

  const std::set<std::string> planned = Gone(dry.out);
  EXPECT_EQ(planned, (std::set<std::string>{"file " + work + "/a.tmp", "file " + t + "/b.tmp",
                                            "file " + t + "/empties/c.tmp", "file " + t + "/empties/deeper/d.tmp",
                                            "subfolder " + t + "/empties/deeper", "subfolder " + t + "/empties",
                                            "file " + t + "/keeps/e.tmp", "file " + d + "/old.dat"}))
      << dry.out;
  EXPECT_NE(dry.out.find(t + "/setup.exe\t3\t"), std::string::npos) << "the guard's answer is listed";

  ASSERT_EQ(Quillrun({"--no-window"}).status, 0);
  const Ran log = RunProgram({programDir + "/quillsweep-log", "--tsv"}, {}, scratch);
  ASSERT_EQ(log.status, 0) << log.err;
  EXPECT_EQ(Gone(log.out), planned);
  for (const std::string& entry : planned) EXPECT_FALSE(Exists(entry.substr(entry.find(' ') + 1))) << entry;
  EXPECT_TRUE(Exists(d + "/new.dat"));
  EXPECT_TRUE(Exists(t + "/keeps/keep.txt"));
}

// A user's run over a folder of root's that the user may read but not write
// to, and over a sticky folder that everyone may write to, holding root's
// file: the dry run says each file would fail and why, and the run, as the
// same user, then fails to delete them while it deletes the user's own file.
TEST_F(QuillrunCli, TheDryRunOfAUserSaysWhatTheirRunCannotDelete) {
  ThrowAwayUser user;
  if (!user.available()) GTEST_SKIP() << user.reason();
  if (!IsExecutable("/usr/sbin/runuser")) GTEST_SKIP() << "runuser is missing (Debian package util-linux)";
  const std::string shared = temp / "shared";
  const std::string sticky = temp / "sticky";
  WriteFile(shared + "/b.tmp", "root's");
  WriteFile(sticky + "/c.tmp", "root's");
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  for (const std::string& folder : {shared, sticky})
    AppendFolderCode(programDir, Folder(folder, {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}}));
  ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
  for (const std::string& mine : {programDir, config, work, scratch}) {
    user.Own(mine);
    for (const auto& e : std::filesystem::recursive_directory_iterator(mine)) user.Own(e.path());
  }
  auto asUser = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/sbin/runuser", "-u", user.name(), "--"});
    return RunProgram(args, {{"XDG_CONFIG_HOME", config}, {"LC_ALL", "C.UTF-8"}, {"DBUS_SESSION_BUS_ADDRESS", ""},
                             {"XDG_RUNTIME_DIR", ""}},
                      scratch, 60);
  };

  const Ran text = asUser({programDir + "/Quillrun", "--dry-run"});
  ASSERT_EQ(text.status, 0) << text.out << text.err;
  EXPECT_NE(text.out.find("would fail   " + shared + "/b.tmp"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("フォルダ「" + shared + "」に書き込む権限がありません"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("would fail   " + sticky + "/c.tmp"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("フォルダ「" + sticky + "」はスティッキービット付きで"), std::string::npos) << text.out;
  const Ran dry = asUser({programDir + "/Quillrun", "--dry-run", "--tsv"});
  ASSERT_EQ(dry.status, 0) << dry.err;

  ASSERT_EQ(asUser({programDir + "/Quillrun", "--no-window"}).status, 0);
  EXPECT_TRUE(Exists(shared + "/b.tmp"));
  EXPECT_TRUE(Exists(sticky + "/c.tmp"));
  EXPECT_FALSE(Exists(work + "/a.tmp"));
  const Ran log = RunProgram({programDir + "/quillsweep-log", "--tsv"}, {}, scratch);
  auto entryRows = [](const std::string& tsv) {
    std::vector<std::string> rows;
    for (const auto& f : TsvRows(tsv))
      if (f.size() > 5 && (f[2] == "file" || f[2] == "subfolder")) rows.push_back(f[4] + " " + f[5]);
    return rows;
  };
  EXPECT_EQ(entryRows(dry.out), entryRows(log.out)) << dry.out << log.out;
  EXPECT_EQ(entryRows(log.out), (std::vector<std::string>{shared + "/b.tmp 2", sticky + "/c.tmp 2", work + "/a.tmp 1"}))
      << log.out;
}

}  // namespace
}  // namespace quill::testing
