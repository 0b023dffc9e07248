// The notification after a run, sent to a fake notification service on a
// private session bus that the test starts (and skips without); sent to
// sockets that never answer; and kept from sockets, folders and buses of
// another user. The cases of a user's own session (Notification.*) run as
// the throw-away user when ctest runs as root, since a run as root offers
// no action; the root-versus-user cases (SessionTrust.*) run as root.
#include "run/run_notification.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "platform/path_rules.h"
#include "settings/app_context.h"
#include "settings/settings_store.h"
#include "support/named_row.h"
#include "support/scripted_interaction.h"
#include "support/temp_dir.h"
#include "support/throwaway_user.h"
#include "support/program_run.h"

namespace quill::testing {
namespace {

// A private session bus with the fake notification service on it.
class PrivateBus : public ::testing::Test {
 protected:
  void StartBus(const std::optional<OtherUser>& as = std::nullopt) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus)";
    // Neither the bus nor the service outlives a test that crashes.
    for (QProcess* child : {&bus_, &service_}) {
      child->setChildProcessModifier([as] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (as && !BecomeUser(*as)) _exit(126);
      });
    }
    bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted(5000) || !bus_.waitForReadyRead(5000))
      GTEST_SKIP() << "dbus-daemon did not start: " << bus_.readAllStandardError().toStdString();
    address_ = bus_.readLine().trimmed().toStdString();
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  void TearDown() override {
    // Asked to end first: a bus that is killed leaves its socket behind in /tmp.
    for (QProcess* child : {&service_, &bus_}) {
      child->terminate();
      if (!child->waitForFinished(2000)) {
        child->kill();
        child->waitForFinished(2000);
      }
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

  void StartService(const char* mode) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(address_));
    service_.setProcessEnvironment(env);
    service_.start(QStringLiteral(QUILL_FAKE_SERVICE), {QString::fromStdString(record), QString::fromLatin1(mode)});
    ASSERT_TRUE(service_.waitForReadyRead(5000)) << service_.readAllStandardError().toStdString();
    ASSERT_EQ(service_.readLine().trimmed(), "ready");
  }

  std::string Recorded() { return Exists(record) ? ReadFile(record) : ""; }

  TempDir temp;
  std::string record = temp / "record.txt";
  QProcess bus_, service_;
  std::string address_;
};

// What a run that deleted a file (120 bytes) and protected one tells.
RunNews FreedNews() {
  RunNews news;
  news.tally.runs = 1;
  news.tally.filesExamined = 2;
  news.tally.filesDeleted = 1;
  news.tally.bytesFreed = 120;
  news.tally.filesProtected = 1;
  news.day = "2026-12-20";
  return news;
}

// Today as the editor is asked for it, "2026-12-20".
std::string Today() {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  char today[16];
  std::strftime(today, sizeof today, "%Y-%m-%d", &local);
  return today;
}

// A program directory with the built Quillrun and a folder whose *.tmp go,
// a store with Notify on; false when Quillrun is not built.
bool PrepareQuillrun(const std::string& programDir, const std::string& config, const std::string& work) {
  const std::string bin = BinDir();
  if (!IsExecutable(bin + "/Quillrun") || !IsExecutable(bin + "/quillrun-window.so")) return false;
  MakeDirs(programDir);
  MakeDirs(work);
  CopyExecutable(bin + "/Quillrun", programDir + "/Quillrun");
  SeedStore(config);
  SettingsStore(config + "/quillsweep/settings.sqlite3").WriteSetting("Quillsweep", "System", "Notify", "1");
  FolderCode code;
  code.path = work;
  code.opcodes = {0, kGetFile, kDelete};
  code.arguments = {"", "1, \"*.tmp\"", "1"};
  AppendFolderCode(programDir, code);
  return true;
}

class Notification : public PrivateBus {
 protected:
  void SetUp() override {
    if (geteuid() == 0)
      GTEST_SKIP() << "a run as root offers no action: ctest runs these cases as the throw-away user";
    StartBus();
    if (IsSkipped()) return;
    MakeDirs(programDir);
    store_.WriteSetting("Quillsweep", "System", "Notify", "1");
  }

  NotifyOutcome Notify(const RunNews& news, Language language = Language::Japanese, bool window = true) {
    NotifyOptions options;
    options.waitMilliseconds = 5000;
    options.language = language;
    options.offerAction = window;
    options.openHistory = [this](const std::string& day) { opened.push_back(day); };
    options.restoreRun = [this](const std::string& day, std::size_t run) {
      opened.push_back(day + " restore " + std::to_string(run));
    };
    return NotifyAfterRun(ctx, news, options);
  }

  std::string programDir = temp / "program";
  SettingsStore store_{temp / "settings.sqlite3"};
  ScriptedInteraction ui_;
  AppContext ctx{programDir, store_, ui_};
  std::vector<std::string> opened;
};

TEST_F(Notification, OneWordAfterARunThatFreedFilesAndItsActionOpensTheDay) {
  StartService("invoke");
  EXPECT_EQ(Notify(FreedNews()), NotifyOutcome::ActionChosen);
  EXPECT_EQ(Recorded(),
            "Quillsweep\tQuillsweep: 処理が終わりました\t"
            "解放したファイル: 1 件（120 バイト）\\n保護されたファイル: 1 件\t"
            "default|履歴を表示|history|履歴を表示\n");
  EXPECT_EQ(opened, std::vector<std::string>{"2026-12-20"});
}

// A run that moved files to the trash offers to undo it too; choosing that opens its restore.
TEST_F(Notification, ARunThatTrashedFilesOffersToPutThemBack) {
  StartService("restore");
  RunNews news = FreedNews();
  news.tally.filesTrashed = 2;
  news.tally.bytesTrashed = 30;
  news.run = 3;
  EXPECT_EQ(Notify(news), NotifyOutcome::RestoreChosen);
  EXPECT_EQ(Recorded(),
            "Quillsweep\tQuillsweep: 処理が終わりました\t"
            "解放したファイル: 1 件（120 バイト）\\nごみ箱に移動したファイル: 2 件（30 バイト、元に戻せます）\\n"
            "保護されたファイル: 1 件\t"
            "default|履歴を表示|history|履歴を表示|restore|元に戻す\n");
  EXPECT_EQ(opened, std::vector<std::string>{"2026-12-20 restore 3"});
}

TEST_F(Notification, ItsWordsFollowTheLanguage) {
  StartService("close");
  EXPECT_EQ(Notify(FreedNews(), Language::English), NotifyOutcome::Shown);
  EXPECT_EQ(Recorded(),
            "Quillsweep\tQuillsweep: the run has ended\tFiles freed: 1 (120 bytes)\\nProtected files: 1\t"
            "default|Show history|history|Show history\n");
}

TEST_F(Notification, ADismissedOneOpensNothingAndAServiceWithoutActionsIsNotWaitedFor) {
  StartService("close");
  EXPECT_EQ(Notify(FreedNews()), NotifyOutcome::Shown);
  EXPECT_TRUE(opened.empty());
  service_.kill();
  service_.waitForFinished(2000);
  std::remove(record.c_str());

  StartService("noactions");
  EXPECT_EQ(Notify(FreedNews()), NotifyOutcome::Shown);
  EXPECT_TRUE(opened.empty());
  EXPECT_NE(Recorded().find("\t\n"), std::string::npos) << "no actions offered: " << Recorded();
}

TEST_F(Notification, SilentWhenOffWhenNothingHappenedOrWithoutAService) {
  EXPECT_EQ(Notify(FreedNews()), NotifyOutcome::NoService);
  StartService("invoke");
  RunNews quiet = FreedNews();
  quiet.tally.filesDeleted = 0;
  quiet.tally.bytesFreed = 0;
  EXPECT_EQ(Notify(quiet), NotifyOutcome::NothingToSay);
  store_.WriteSetting("Quillsweep", "System", "Notify", "0");
  EXPECT_EQ(Notify(FreedNews()), NotifyOutcome::Off);
  EXPECT_EQ(Recorded(), "");
  EXPECT_TRUE(opened.empty());
}

// Without a window nothing waits for the user: no action is offered, and a
// bubble that is never closed does not keep the run.
TEST_F(Notification, WithoutAWindowItOffersNoActionAndWaitsForNothing) {
  StartService("silent");
  EXPECT_EQ(Notify(FreedNews(), Language::Japanese, /*window=*/false), NotifyOutcome::Shown);
  EXPECT_EQ(Recorded(),
            "Quillsweep\tQuillsweep: 処理が終わりました\t"
            "解放したファイル: 1 件（120 バイト）\\n保護されたファイル: 1 件\t\n");
  EXPECT_TRUE(opened.empty());
}

// A service that takes the call and never answers costs the deadline, no more.
TEST_F(Notification, AServiceThatNeverAnswersCostsOnlyTheDeadline) {
  StartService("mute");
  NotifyOptions options;
  options.busMilliseconds = 300;
  options.openHistory = [this](const std::string& day) { opened.push_back(day); };
  EXPECT_EQ(SendRunNotification(FreedNews(), options), NotifyOutcome::NoAnswer);
}

// The real Quillrun after a run that deleted a file: one word. With its
// window the action starts the editor beside it on the day; without one it
// offers none and ends at once, though the bubble is never closed.
TEST_F(Notification, QuillrunSendsItAfterItsRunAndOnlyWithItsWindowOffersTheAction) {
  const std::string config = temp / "config", work = temp / "work";
  if (!PrepareQuillrun(programDir, config, work))
    GTEST_SKIP() << "Quillrun or its window module is not built in " << BinDir();
  const std::string editorArgs = temp / "editor-args";
  WriteFile(programDir + "/Quillconf", "#!/bin/sh\necho \"$@\" > '" + editorArgs + "'\n");
  chmod((programDir + "/Quillconf").c_str(), 0755);

  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "with the window" : "without a window");
    service_.kill();
    service_.waitForFinished(2000);
    StartService(window ? "invoke" : "silent");
    WriteFile(work + "/a.tmp", "abc");
    std::remove(record.c_str());
    std::remove(editorArgs.c_str());
    std::vector<std::string> argv = {programDir + "/Quillrun"};
    if (!window) argv.push_back("--no-window");
    const Ran ran = RunProgram(argv,
                               {{"XDG_CONFIG_HOME", config}, {"DBUS_SESSION_BUS_ADDRESS", address_},
                                {"LC_ALL", "C.UTF-8"}, {"QT_QPA_PLATFORM", "offscreen"}},
                               temp.path(), 20);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_FALSE(Exists(work + "/a.tmp"));
    const std::string recorded = Recorded();
    EXPECT_NE(recorded.find("\t解放したファイル: 1 件（3 バイト）\\n保護されたファイル: 0 件\t"), std::string::npos)
        << recorded;
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\n'), 1) << recorded;
    if (!window) {
      EXPECT_TRUE(recorded.ends_with("\t\n")) << "no action without a window: " << recorded;
      EXPECT_FALSE(Exists(editorArgs));
      continue;
    }
    // The editor is started detached: give it a moment to note its arguments.
    for (int i = 0; i < 100 && !Exists(editorArgs); ++i) usleep(50000);
    EXPECT_EQ(Exists(editorArgs) ? ReadFile(editorArgs) : "", "--history " + Today() + "\n");
  }
}

// With the trash on, the real Quillrun offers to undo its run: the editor
// starts on the day with the run's number in the day's log.
TEST_F(Notification, QuillrunThatTrashedAFileOffersToUndoItsRun) {
  const std::string config = temp / "config", work = temp / "work";
  if (!PrepareQuillrun(programDir, config, work))
    GTEST_SKIP() << "Quillrun or its window module is not built in " << BinDir();
  SettingsStore(config + "/quillsweep/settings.sqlite3").WriteSetting("Quillsweep", "System", "UseTrash", "1");
  const std::string editorArgs = temp / "editor-args";
  WriteFile(programDir + "/Quillconf", "#!/bin/sh\necho \"$@\" > '" + editorArgs + "'\n");
  chmod((programDir + "/Quillconf").c_str(), 0755);
  StartService("restore");
  const Env env = {{"XDG_CONFIG_HOME", config}, {"XDG_DATA_HOME", temp / "data"}, {"DBUS_SESSION_BUS_ADDRESS", address_},
                   {"LC_ALL", "C.UTF-8"}, {"QT_QPA_PLATFORM", "offscreen"}};
  // The day's second run is the one that trashes: the first finds nothing.
  ASSERT_EQ(RunProgram({programDir + "/Quillrun", "--no-window"}, env, temp.path(), 20).status, 0);
  WriteFile(work + "/a.tmp", "abc");
  const Ran ran = RunProgram({programDir + "/Quillrun"}, env, temp.path(), 20);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ReadFile(temp / "data/Trash/files/a.tmp"), "abc");
  EXPECT_TRUE(Recorded().ends_with("|history|履歴を表示|restore|元に戻す\n")) << Recorded();
  for (int i = 0; i < 100 && !Exists(editorArgs); ++i) usleep(50000);
  EXPECT_EQ(Exists(editorArgs) ? ReadFile(editorArgs) : "", "--history " + Today() + " --restore-run 2\n");
}

struct NoBusRow : quilltest::NamedRow {
  const char* address;        // nullptr: unset
  const char* runtimeBusFile; // what XDG_RUNTIME_DIR/bus is: nullptr none, else a plain file
};

class WithoutASessionBus : public ::testing::TestWithParam<NoBusRow> {};

// Never a bus started for a word: no address, or one that would launch a
// bus, or one whose peer could not be told (a TCP address).
TEST_P(WithoutASessionBus, NothingIsSent) {
  TempDir runtime;
  if (GetParam().runtimeBusFile) WriteFile(runtime / "bus", GetParam().runtimeBusFile);
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  if (GetParam().address)
    setenv("DBUS_SESSION_BUS_ADDRESS", GetParam().address, 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(SendRunNotification(FreedNews(), {}), NotifyOutcome::NoBus);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

INSTANTIATE_TEST_SUITE_P(Environments, WithoutASessionBus,
                         ::testing::Values(NoBusRow{{"NoAddressNoUserBus"}, nullptr, nullptr},
                                           NoBusRow{{"UserBusIsNoSocket"}, nullptr, "not a socket"},
                                           NoBusRow{{"AutolaunchAddress"}, "autolaunch:", nullptr},
                                           NoBusRow{{"EmptyAddress"}, "", nullptr},
                                           NoBusRow{{"TcpAddress"}, "tcp:host=127.0.0.1,port=1", nullptr}),
                         quilltest::RowName());

// A listening socket that never says a word, served by a process of its
// own (as another user when asked): it counts the connections it takes and
// the bytes it is sent.
class SilentListener {
 public:
  struct Counts {
    int connections = 0;
    long bytes = 0;
  };

  // name: a path, or "@name" for an abstract socket. answers: the lines it
  // gives, one for each line it is sent, before it falls silent.
  SilentListener(const std::string& name, const std::optional<OtherUser>& as, std::vector<std::string> answers = {}) {
    int ready[2], stop[2], result[2];
    if (pipe(ready) != 0 || pipe(stop) != 0 || pipe(result) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(stop[1]);
      close(result[0]);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (as && !BecomeUser(*as)) _exit(126);
      Serve(name, answers, ready[1], stop[0], result[1]);
      _exit(0);
    }
    close(ready[1]);
    close(stop[0]);
    close(result[1]);
    stop_ = stop[1];
    result_ = result[0];
    char byte = 0;
    ok_ = read(ready[0], &byte, 1) == 1 && byte == '+';
    close(ready[0]);
  }
  ~SilentListener() { Stop(); }
  bool ok() const { return ok_; }

  // Ends the listener and says what it saw.
  Counts Stop() {
    if (pid_ <= 0) return counts_;
    close(stop_);
    if (read(result_, &counts_, sizeof counts_) != sizeof counts_) counts_ = Counts{-1, -1};
    close(result_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return counts_;
  }

 private:
  static void Serve(const std::string& name, const std::vector<std::string>& answers, int ready, int stop, int result) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socklen_t length;
    if (name.starts_with("@")) {
      std::memcpy(address.sun_path + 1, name.data() + 1, name.size() - 1);
      length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size());
    } else {
      std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
      length = sizeof address;
    }
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const bool bound = bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(listener, 4) == 0;
    (void)!write(ready, bound ? "+" : "-", 1);
    Counts counts;
    std::vector<pollfd> fds{{stop, POLLIN, 0}, {listener, POLLIN, 0}};
    std::size_t answered = 0;
    std::string line;
    for (;;) {
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) {
        // A connection made just before the end still counts.
        for (int connection; (connection = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
          ++counts.connections;
          char buffer[512];
          for (ssize_t n; (n = read(connection, buffer, sizeof buffer)) > 0;) counts.bytes += n;
          close(connection);
        }
        break;
      }
      if (fds[1].revents & POLLIN) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection >= 0) {
          ++counts.connections;
          fds.push_back({connection, POLLIN, 0});
        }
      }
      for (std::size_t i = 2; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        char buffer[512];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          fds[i].events = 0;  // gone; keep the slot
          continue;
        }
        counts.bytes += n;
        for (ssize_t k = 0; k < n; ++k) {
          line += buffer[k];
          if (!line.ends_with("\r\n")) continue;
          if (answered < answers.size()) {
            const std::string& answer = answers[answered++];
            (void)!write(fds[i].fd, answer.data(), answer.size());
          }
          line.clear();
        }
      }
    }
    (void)!write(result, &counts, sizeof counts);
  }

  pid_t pid_ = -1;
  int stop_ = -1, result_ = -1;
  bool ok_ = false;
  Counts counts_;
};

// A bus of our own that accepts and then falls silent, at each step of the
// exchange: the word costs the deadline, never a run that hangs.
struct SilentRow : quilltest::NamedRow {
  std::vector<std::string> answers;
};

class ABusThatStopsAnswering : public ::testing::TestWithParam<SilentRow> {};

TEST_P(ABusThatStopsAnswering, CostsOnlyTheDeadline) {
  TempDir folder;
  SilentListener bus(folder / "bus", std::nullopt, GetParam().answers);
  ASSERT_TRUE(bus.ok());
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder / "bus").c_str(), 1);
  NotifyOptions options;
  options.busMilliseconds = 300;
  EXPECT_EQ(SendRunNotification(FreedNews(), options), NotifyOutcome::NoAnswer);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(bus.Stop().connections, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ABusThatStopsAnswering,
    ::testing::Values(SilentRow{{"AcceptsAndNeverAnswers"}, {}},
                      SilentRow{{"AsksForTheIdentityAndStops"}, {"DATA\r\n"}},
                      SilentRow{{"AuthenticatesAndNeverAnswersHello"},
                                {"DATA\r\n", "OK 0123456789abcdef0123456789abcdef\r\n"}}),
    quilltest::RowName());

// The real Quillrun without a window, its session bus a socket that never
// answers: the run ends a few seconds after it is logged.
TEST(ABusThatNeverAnswers, DoesNotKeepQuillrunAlive) {
  TempDir temp;
  const std::string programDir = temp / "program", config = temp / "config", work = temp / "work";
  if (!PrepareQuillrun(programDir, config, work)) GTEST_SKIP() << "Quillrun is not built in " << BinDir();
  WriteFile(work + "/a.tmp", "abc");
  SilentListener bus(temp / "bus", std::nullopt);
  ASSERT_TRUE(bus.ok());
  const Ran ran = RunProgram({programDir + "/Quillrun", "--no-window"},
                             {{"XDG_CONFIG_HOME", config}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + temp / "bus"}},
                             temp.path(), 20);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_FALSE(Exists(work + "/a.tmp"));
  EXPECT_EQ(bus.Stop().connections, 1);
}

// --- A run as root and the sessions of other users -------------------------

class SessionTrust : public PrivateBus {
 protected:
  void SetUp() override {
    std::string why;
    user_ = FixtureUser(&why);
    if (!user_) GTEST_SKIP() << why;
  }
  std::optional<OtherUser> user_;
};

// A root run (a timer, su, sudo -E) may inherit any session's address. It
// sends nothing to a bus that is not its own: not to a socket, nor through a
// folder, another user has, nor to a process of another user that serves
// one. Nothing is said to such a bus, not even the authentication.
struct ForeignBusRow : quilltest::NamedRow {
  // Makes the socket in folder and returns the address; sets the runtime folder when the row needs one.
  std::function<std::string(const std::string& folder, const OtherUser& user, std::optional<SilentListener>& bus)> make;
  bool connects;  // whether the kernel lets the connection happen before it is dropped
};

class ABusOfAnotherUser : public SessionTrust, public ::testing::WithParamInterface<ForeignBusRow> {};

TEST_P(ABusOfAnotherUser, IsNeverSpokenTo) {
  if (IsSkipped()) return;
  TempDir root;
  ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
  std::optional<SilentListener> bus;
  const std::string address = GetParam().make(root.path(), *user_, bus);
  ASSERT_TRUE(bus && bus->ok());
  if (!address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  NotifyOptions options;
  options.busMilliseconds = 1000;
  EXPECT_EQ(SendRunNotification(FreedNews(), options), NotifyOutcome::NotOurs);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("XDG_RUNTIME_DIR");
  const SilentListener::Counts saw = bus->Stop();
  EXPECT_EQ(saw.connections, GetParam().connects ? 1 : 0);
  EXPECT_EQ(saw.bytes, 0) << "something was said to another user's bus";
}

std::string Own(const std::string& path, uid_t uid, gid_t gid = 0) {
  EXPECT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, ABusOfAnotherUser,
    ::testing::Values(
        ForeignBusRow{{"ASocketOfAnotherUser"},
                      [](const std::string& folder, const OtherUser& user, std::optional<SilentListener>& bus) {
                        bus.emplace(folder + "/bus", std::nullopt);
                        Own(folder + "/bus", user.uid, user.gid);
                        return "unix:path=" + folder + "/bus";
                      },
                      false},
        ForeignBusRow{{"AFolderOfAnotherUser"},
                      [](const std::string& folder, const OtherUser& user, std::optional<SilentListener>& bus) {
                        MakeDirs(folder + "/theirs");
                        bus.emplace(folder + "/theirs/bus", std::nullopt);
                        Own(folder + "/theirs", user.uid, user.gid);
                        return "unix:path=" + folder + "/theirs/bus";
                      },
                      false},
        ForeignBusRow{{"TheRuntimeFolderOfAnotherUser"},
                      [](const std::string& folder, const OtherUser& user, std::optional<SilentListener>& bus) {
                        MakeDirs(folder + "/run");
                        chmod((folder + "/run").c_str(), 0700);
                        bus.emplace(folder + "/run/bus", std::nullopt);
                        Own(folder + "/run", user.uid, user.gid);
                        setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
                        unsetenv("DBUS_SESSION_BUS_ADDRESS");
                        return std::string();
                      },
                      false},
        ForeignBusRow{{"ARuntimeFolderOpenToOthers"},
                      [](const std::string& folder, const OtherUser&, std::optional<SilentListener>& bus) {
                        MakeDirs(folder + "/run");
                        chmod((folder + "/run").c_str(), 0777);
                        bus.emplace(folder + "/run/bus", std::nullopt);
                        setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
                        unsetenv("DBUS_SESSION_BUS_ADDRESS");
                        return std::string();
                      },
                      false},
        // A socket of our own name, in a folder that lets anyone make one: served by another user.
        ForeignBusRow{{"AServerOfAnotherUserBehindOurSocket"},
                      [](const std::string& folder, const OtherUser& user, std::optional<SilentListener>& bus) {
                        MakeDirs(folder + "/shared");
                        chmod((folder + "/shared").c_str(), 01777);
                        bus.emplace(folder + "/shared/bus", user);
                        Own(folder + "/shared/bus", 0);
                        return "unix:path=" + folder + "/shared/bus";
                      },
                      true},
        ForeignBusRow{{"AnAbstractSocketOfAnotherUser"},
                      [](const std::string& folder, const OtherUser& user, std::optional<SilentListener>& bus) {
                        const std::string name = "quillsweep-test-" + std::to_string(getpid()) + "-" +
                                                 std::to_string(std::hash<std::string>{}(folder) % 100000);
                        bus.emplace("@" + name, user);
                        return "unix:abstract=" + name;
                      },
                      true}),
    quilltest::RowName());

// A run as root tells, on its own session's bus, but offers no action: no
// click may start a program as root.
TEST_F(SessionTrust, ARunAsRootOffersNoAction) {
  if (IsSkipped()) return;
  StartBus();
  if (IsSkipped()) return;
  StartService("invoke");
  NotifyOptions options;
  options.waitMilliseconds = 2000;
  bool opened = false;
  options.openHistory = [&](const std::string&) { opened = true; };
  EXPECT_EQ(SendRunNotification(FreedNews(), options), NotifyOutcome::Shown);
  EXPECT_TRUE(Recorded().ends_with("\t\n")) << "actions were offered: " << Recorded();
  EXPECT_FALSE(opened);
}

TEST(ActionRule, OnlyForTheSessionsOwnUserAndNeverForRoot) {
  EXPECT_TRUE(MayOfferAction(1000, 1000));
  EXPECT_FALSE(MayOfferAction(0, 0));
  EXPECT_FALSE(MayOfferAction(0, 1000));
  EXPECT_FALSE(MayOfferAction(1000, 1001));
}

}  // namespace
}  // namespace quill::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // ctest runs each case on its own: those of a user's own session run as
  // the throw-away user when ctest runs as root.
  const std::string filter = GTEST_FLAG_GET(filter);
  if (geteuid() == 0 && filter.rfind("Notification.", 0) == 0 && filter.find_first_of(":*?-") == std::string::npos) {
    if (const auto user = quill::testing::FixtureUser(nullptr)) {
      if (!quill::testing::BecomeUser(*user)) return 1;
    }
  }
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
