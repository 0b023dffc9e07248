// The notification after a run, sent to a fake notification service on a
// private session bus that the test starts (and skips without).
#include "quillrun/run_notification.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "platform/path_rules.h"
#include "settings/app_context.h"
#include "settings/settings_store.h"
#include "support/named_row.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "tools/log_builder.h"
#include "tools/program_run.h"

namespace quill::testing {
namespace {

// Runs a private session bus and a fake notification service as child processes, and calls the
// notifying code against them. SetUp starts the bus and points this process to it; a test then
// starts the service in one of its modes, writes a log with LogOneRun and passes the returned run
// to Notify. The service writes what it was asked to show into the record file, and the callback
// notes the day to open, so a test compares the outcome, the record and the opened days. A second
// group of tests works without this fixture and checks environments that offer no usable bus.
class Notification : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus)";
    // Neither the bus nor the service outlives a test that crashes.
    for (QProcess* child : {&bus_, &service_}) child->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Without forking the daemon stays the direct child, so TearDown can kill it. It prints its
    // address on standard output, where the first line is read below.
    bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted(5000) || !bus_.waitForReadyRead(5000))
      GTEST_SKIP() << "dbus-daemon did not start: " << bus_.readAllStandardError().toStdString();
    address_ = bus_.readLine().trimmed().toStdString();
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);

    MakeDirs(programDir);
    // Notifications are switched on for every test of the fixture; the test of the off state sets
    // this back to 0 itself.
    store_.WriteSetting("Quillsweep", "System", "Notify", "1");
  }
  void TearDown() override {
    service_.kill();
    service_.waitForFinished(2000);
    bus_.kill();
    bus_.waitForFinished(2000);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

  void StartService(const char* mode) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(address_));
    service_.setProcessEnvironment(env);
    service_.start(QStringLiteral(QUILL_FAKE_SERVICE), {QString::fromStdString(record), QString::fromLatin1(mode)});
    ASSERT_TRUE(service_.waitForReadyRead(5000)) << service_.readAllStandardError().toStdString();
    // The service says "ready" before the test goes on, so that no notification is sent while it
    // is still starting.
    ASSERT_EQ(service_.readLine().trimmed(), "ready");
  }

  // A run of the day's log: a file deleted (120 bytes) and one protected, or
  // only the protected one.
  RunRecord LogOneRun(bool freedSomething) {
    std::string bytes = StartEntry();
    if (freedSomething) bytes += Entry(File("/tmp/work", "a.tmp", kStatusDone, "削除しました"));
    bytes += Entry(File("/tmp/work", "setup.exe", kStatusProtected, "ファイル名が非削除指定されています"));
    bytes += Entry(DoneFolder("/tmp/work")) + Entry(DoneRun());
    // The log is filed under the name for kRunStart and closes with DoneRun. The same record is
    // returned, so the caller asks for the run that the log holds.
    WriteFile(JoinPath(programDir, LogFileName(kRunStart)), bytes);
    return DoneRun();
  }

  NotifyOutcome Notify(const RunRecord& run, Language language = Language::Japanese) {
    NotifyOptions options;
    options.waitMilliseconds = 5000;
    options.language = language;
    // The chosen action only notes the day instead of starting an editor.
    options.openHistory = [this](const QString& day) { opened.push_back(day.toStdString()); };
    return NotifyAfterRun(ctx, run, options);
  }

  // A missing file reads as empty text, so a test can state "nothing was sent" as a comparison
  // with "".
  std::string Recorded() { return Exists(record) ? ReadFile(record) : ""; }

  // Members are built in the order they are declared: the paths need temp, and ctx needs
  // programDir, store_ and ui_, so none of these may move below its user.
  TempDir temp;
  std::string programDir = temp / "program";
  std::string record = temp / "record.txt";
  SettingsStore store_{temp / "settings.sqlite3"};
  ScriptedInteraction ui_;
  AppContext ctx{programDir, store_, ui_};
  std::vector<std::string> opened;
  QProcess bus_, service_;
  std::string address_;
};

TEST_F(Notification, OneWordAfterARunThatFreedFilesAndItsActionOpensTheDay) {
  StartService("invoke");
  EXPECT_EQ(Notify(LogOneRun(true)), NotifyOutcome::ActionChosen);
  // The record holds one line per notification: application, title, body and actions, parted by
  // tabs. A line break in the body is written as a backslash and n, and the actions come as pairs
  // of key and label.
  EXPECT_EQ(Recorded(),
            "Quillsweep\tQuillsweep: 処理が終わりました\t"
            "解放したファイル: 1 件（120 バイト）\\n保護されたファイル: 1 件\t"
            "default|履歴を表示|history|履歴を表示\n");
  EXPECT_EQ(opened, std::vector<std::string>{"2026-12-20"});
}

TEST_F(Notification, ItsWordsFollowTheLanguage) {
  StartService("close");
  EXPECT_EQ(Notify(LogOneRun(true), Language::English), NotifyOutcome::Shown);
  EXPECT_EQ(Recorded(),
            "Quillsweep\tQuillsweep: the run has ended\tFiles freed: 1 (120 bytes)\\nProtected files: 1\t"
            "default|Show history|history|Show history\n");
}

TEST_F(Notification, ADismissedOneOpensNothingAndAServiceWithoutActionsIsNotWaitedFor) {
  StartService("close");
  EXPECT_EQ(Notify(LogOneRun(true)), NotifyOutcome::Shown);
  EXPECT_TRUE(opened.empty());
  service_.kill();
  service_.waitForFinished(2000);
  // The old record is removed so that the check at the end sees only what the second service was
  // sent.
  std::remove(record.c_str());

  StartService("noactions");
  EXPECT_EQ(Notify(LogOneRun(true)), NotifyOutcome::Shown);
  EXPECT_TRUE(opened.empty());
  // A tab directly before the line end means that the last field, the actions, is empty.
  EXPECT_NE(Recorded().find("\t\n"), std::string::npos) << "no actions offered: " << Recorded();
}

TEST_F(Notification, SilentWhenOffWhenNothingHappenedOrWithoutAService) {
  // This call has to come before StartService: the bus is running, but nobody on it shows
  // notifications yet.
  EXPECT_EQ(Notify(LogOneRun(true)), NotifyOutcome::NoService);
  StartService("invoke");
  // A single protected file and nothing deleted is not worth a word, even with the service
  // running.
  EXPECT_EQ(Notify(LogOneRun(false)), NotifyOutcome::NothingToSay);
  RunRecord other = DoneRun();
  other.startTime += 1.0 / 24;  // a run the log does not hold
  EXPECT_EQ(Notify(other), NotifyOutcome::NoNews);
  store_.WriteSetting("Quillsweep", "System", "Notify", "0");
  EXPECT_EQ(Notify(LogOneRun(true)), NotifyOutcome::Off);
  EXPECT_EQ(Recorded(), "");
  EXPECT_TRUE(opened.empty());
}

// The real Quillrun, without a window, after a run that deleted a file: one
// word, and its action starts the editor of the program directory on the day.
TEST_F(Notification, QuillrunSendsItAfterItsRunAndTheActionStartsTheEditor) {
  const std::string bin = BinDir();
  if (!IsExecutable(bin + "/Quillrun") || !IsExecutable(bin + "/quillrun-window.so"))
    GTEST_SKIP() << "Quillrun or its window module is not built in " << bin;
  CopyExecutable(bin + "/Quillrun", programDir + "/Quillrun");
  const std::string editorArgs = temp / "editor-args";
  // The script takes the editor's place and writes the arguments it was started with into a file.
  WriteFile(programDir + "/Quillconf", "#!/bin/sh\necho \"$@\" > '" + editorArgs + "'\n");
  chmod((programDir + "/Quillconf").c_str(), 0755);
  const std::string config = temp / "config";
  SeedStore(config);
  SettingsStore(config + "/quillsweep/settings.sqlite3").WriteSetting("Quillsweep", "System", "Notify", "1");
  const std::string work = temp / "work";
  MakeDirs(work);
  FolderCode code;
  code.path = work;
  code.opcodes = {0, kGetFile, kDelete};
  code.arguments = {"", "1, \"*.tmp\"", "1"};
  AppendFolderCode(programDir, code);
  StartService("invoke");

  // Without a window, and with one (the word then comes after the window's application has ended).
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "with the window" : "without a window");
    // The first pass deletes the file, so each pass writes it anew; its three bytes are the 3 バイト
    // expected in the notification. Record and arguments are removed for the same reason, or the
    // second pass could succeed on the results of the first.
    WriteFile(work + "/a.tmp", "abc");
    std::remove(record.c_str());
    std::remove(editorArgs.c_str());
    std::vector<std::string> argv = {programDir + "/Quillrun"};
    if (!window) argv.push_back("--no-window");
    const Ran ran = RunProgram(argv,
                               {{"XDG_CONFIG_HOME", config}, {"DBUS_SESSION_BUS_ADDRESS", address_},
                                {"LC_ALL", "C.UTF-8"}, {"QT_QPA_PLATFORM", "offscreen"}},
                               temp.path(), 60);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_FALSE(Exists(work + "/a.tmp"));
    EXPECT_NE(Recorded().find("\t解放したファイル: 1 件（3 バイト）\\n保護されたファイル: 0 件\t"), std::string::npos)
        << Recorded();
    const std::string recorded = Recorded();
    // One line in the record means that exactly one notification was sent.
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\n'), 1) << recorded;
    // The editor is started detached: give it a moment to note its arguments.
    for (int i = 0; i < 100 && !Exists(editorArgs); ++i) usleep(50000);
    const std::time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    EXPECT_EQ(Exists(editorArgs) ? ReadFile(editorArgs) : "", std::string("--history ") + today + "\n");
  }
}

struct NoBusRow : quilltest::NamedRow {
  const char* address;        // nullptr: unset
  const char* runtimeBusFile; // what XDG_RUNTIME_DIR/bus is: nullptr none, else a plain file
};

class WithoutASessionBus : public ::testing::TestWithParam<NoBusRow> {};

// Never a bus started for a word: no address, or one that would launch a bus.
TEST_P(WithoutASessionBus, NothingIsSent) {
  TempDir runtime;
  // XDG_RUNTIME_DIR/bus is where a user's session bus has its socket by convention. A plain file
  // there must not be taken for a bus.
  if (GetParam().runtimeBusFile) WriteFile(runtime / "bus", GetParam().runtimeBusFile);
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  if (GetParam().address)
    setenv("DBUS_SESSION_BUS_ADDRESS", GetParam().address, 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  RunNews news;
  // One deleted file gives the notification something to say, so the outcome can only come from
  // the missing bus.
  news.tally.filesDeleted = 1;
  EXPECT_EQ(SendRunNotification(news, {}), NotifyOutcome::NoBus);
}

INSTANTIATE_TEST_SUITE_P(Environments, WithoutASessionBus,
                         ::testing::Values(NoBusRow{{"NoAddressNoUserBus"}, nullptr, nullptr},
                                           NoBusRow{{"UserBusIsNoSocket"}, nullptr, "not a socket"},
                                           NoBusRow{{"AutolaunchAddress"}, "autolaunch:", nullptr},
                                           NoBusRow{{"EmptyAddress"}, "", nullptr}),
                         quilltest::RowName());

}  // namespace
}  // namespace quill::testing

int main(int argc, char** argv) {
  // QProcess and the D-Bus calls need an application object, so it is created before any test runs
  // and lives until they have ended.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
