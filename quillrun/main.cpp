// Quillrun: started at log-on (or by a timer), it cleans every configured
// folder once and ends. This entry has no window toolkit: the strip is
// loaded from its module only when it is to be shown.
#include <dlfcn.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/address_space.h"
#include "platform/command_options.h"
#include "platform/errors.h"
#include "platform/file_lock.h"
#include "platform/interaction.h"
#include "platform/language.h"
#include "platform/program_directory.h"
#include "quillrun/command_line.h"
#include "run/dry_run.h"
#include "run/run_display.h"
#include "run/run_driver.h"
#include "run/run_notification.h"
#include "run/terminal_interaction.h"
#include "quillrun/window_module.h"
#include "settings/settings_store.h"
#include "settings/stored_version.h"

namespace quill {
namespace {

void Print(std::FILE* to, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

int Code(ExitStatus status) { return static_cast<int>(status); }

// --no-window: nothing to show and no countdown to wait through; a wait for
// a lock is told on stderr.
class NoWindow : public RunWindow {
 public:
  explicit NoWindow(Language language) : waits_(language) {}
  void ShowPhase(PhaseLine, const Message&) override {}
  void ShowFolder(const Message&) override {}
  void ShowProgress(const std::string&) override {}
  void PlaceAndShow(double, double) override {}
  void ShowButtons(bool) override {}
  void ShowLockWait(const std::string& path) override { waits_.Waiting(path); }
  void EndLockWait() override {}
  StripButton WaitForEvents(std::uint32_t) override { return StripButton::None; }

 private:
  TerminalLockNotice waits_;
};

// The run from the store's opening to its end, as an exit status.
class ProgramRun : public WindowedRun {
 public:
  ProgramRun(std::string programDirectory, bool countdown, Language language)
      : programDirectory_(std::move(programDirectory)), countdown_(countdown), language_(language) {}

  int Run(RunWindow& window, Interaction& ui) noexcept override {
    try {
      std::unique_ptr<SettingsStore> store;
      try {
        store = std::make_unique<SettingsStore>(SettingsStore::DefaultPath());
      } catch (const QuillError& e) {
        ui.ShowMessage(e.message());
        return Code(ExitStatus::Failed);
      }
      AppContext ctx{programDirectory_, *store, ui};
      const RunOutcome outcome = RunQuillrun(ctx, window, countdown_);
      news_ = outcome.news;
      return Code(outcome.Exit());
    } catch (const RunCancelled&) {
      return Code(ExitStatus::Done);
    } catch (const EndProgram&) {
      return Code(ExitStatus::Failed);
    } catch (const std::bad_alloc&) {
      // A box needs memory too: the line on stderr is sure to come out.
      return OutOfMemory(MessageId::OutOfMemory);
    } catch (const std::exception& e) {
      ui.ShowMessage(MessageOf(e));
      return Code(ExitStatus::Failed);
    }
  }

  int WindowFailed() noexcept override { return OutOfMemory(MessageId::WindowOutOfMemory); }

  void Abandon() noexcept override {
    reserve_.reset();
    try {
      Print(stderr, "Quillrun: " + Message(MessageId::OutOfMemory).In(language_) + "\n");
    } catch (const std::exception&) {
      // Nothing more to say it with.
    }
    std::_Exit(Code(ExitStatus::Failed));
  }

  // What the logged run did; nullopt while no run was logged.
  const std::optional<RunNews>& news() const { return news_; }

 private:
  // One line on stderr and the run's record, with the memory kept for them.
  int OutOfMemory(MessageId what) noexcept {
    reserve_.reset();
    try {
      const Message why(what);
      Print(stderr, "Quillrun: " + why.In(language_) + "\n");
      SettingsStore store(SettingsStore::DefaultPath(), StoreAccess::ReadOnly);
      LogRunThatCouldNotStart(programDirectory_, store, why);
    } catch (const std::exception&) {
      // Without the store there is no telling whether the log may be written.
    }
    return Code(ExitStatus::Failed);
  }

  // Enough for the line and the record when memory has run out: given back
  // first. Without even that much the line may still come out.
  std::unique_ptr<char[]> reserve_{new (std::nothrow) char[std::size_t{4} << 20]};
  std::string programDirectory_;
  bool countdown_;
  Language language_;
  std::optional<RunNews> news_;
};

// The module beside the executable, which need not be the program directory.
void* OpenWindowModule() {
  try {
    const std::string module = JoinPath(ExecutableDirectory(), kWindowModuleName);
    return dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  } catch (const QuillError&) {
    return nullptr;
  }
}

// The word after a run, only with "Notify" = "1": told from what the run
// counted as it logged, without reading the log again and without Qt. Only a
// run with its window offers the action and waits for it.
void NotifyAfterTheRun(const std::string& programDirectory, const std::optional<RunNews>& news, bool window) {
  if (!news) return;
  try {
    SettingsStore store(SettingsStore::DefaultPath(), StoreAccess::ReadOnly);
    std::string unread;  // the notification asks nobody anything
    TerminalInteraction ui(ChooseLanguageFromEnvironment(), &unread);
    AppContext ctx{programDirectory, store, ui};
    NotifyOptions options;
    options.offerAction = window;
    NotifyAfterRun(ctx, *news, options);
  } catch (const QuillError&) {
    // The run is over and logged; without the store there is only no word.
  }
}

// Fontconfig's start reads some fifty files of configuration, the first
// thing the window's toolkit does with text: begun here, beside the loading of
// the module, it is over when the strip first needs a font. The library is
// the one the module links; nothing of it is used here but its start.
class FontconfigStart {
 public:
  FontconfigStart() {
    // Under a tight ulimit -v its thread and heap would take the room the
    // module's libraries need to load (some fail inside their initialisers).
    if (!HasAddressSpaceFor(kRoom)) return;
    void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    auto init = library ? reinterpret_cast<int (*)()>(dlsym(library, "FcInit")) : nullptr;
    if (!init) return;
    try {
      thread_ = std::thread(init);
    } catch (const std::exception&) {
      // No room for a thread: the module starts fontconfig itself.
    }
  }
  // Before the module's toolkit asks for fonts: two starts at once would each read it all.
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }
  ~FontconfigStart() { Wait(); }

 private:
  // The module's libraries, the window's own room (kWindowRoom) and more.
  static constexpr std::size_t kRoom = std::size_t{256} << 20;
  std::thread thread_;
};

int WithWindow(const std::string& programDirectory, int argc, char** argv, bool countdown, Language language) {
  ProgramRun run(programDirectory, countdown, language);  // its reserve before the toolkit's libraries
  FontconfigStart fonts;
  void* handle = OpenWindowModule();
  fonts.Wait();
  auto entry = handle ? reinterpret_cast<WindowEntry>(dlsym(handle, kWindowEntryName)) : nullptr;
  if (!entry) {
    const char* why = dlerror();
    Print(stderr, "Quillrun: cannot load the window (" + std::string(why ? why : kWindowModuleName) +
                      "); Quillrun --no-window runs without one\n");
    return Code(ExitStatus::Failed);
  }
  // The module stays loaded until the process ends: Qt's own clean-up runs then.
  const int status = entry(argc, argv, &run);
  NotifyAfterTheRun(programDirectory, run.news(), /*window=*/true);
  return status;
}

int Main(int argc, char** argv) {
  // One heap for every thread: each further arena takes 64 MiB of address
  // space, more or fewer as the threads happen to meet, so that under a
  // limit (ulimit -v) the room a run needs would change from start to start.
  mallopt(M_ARENA_MAX, 1);
  const Language language = ChooseLanguageFromEnvironment();
  const Invocation in = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (in.mode) {
    case RunMode::Help:
      Print(stdout, QuillrunUsage());
      return Code(ExitStatus::Done);
    case RunMode::Version:
      Print(stdout, VersionLine("Quillrun"));
      return Code(ExitStatus::Done);
    case RunMode::BadUsage:
      Print(stderr, BadUsageText("Quillrun", in.problem));
      return Code(ExitStatus::BadUsage);
    case RunMode::DryRun:
    case RunMode::Run:
      break;
  }

  std::string programDirectory;
  try {
    // The dry run writes nothing: not even the folder of a first start.
    programDirectory = ProgramDirectory(in.mode == RunMode::DryRun ? DataFolder::LookOnly : DataFolder::Create);
  } catch (const QuillError& e) {
    Print(stderr, "Quillrun: " + e.message().In(language) + "\n");
    return Code(ExitStatus::Failed);
  }

  if (in.mode == RunMode::DryRun) {
    DryRunResult result;
    TerminalLockNotice waits(language);
    const ScopedLockWaitNotice told(waits);
    try {
      SettingsStore store(SettingsStore::DefaultPath(), StoreAccess::ReadOnly);
      result = RunDryRun(programDirectory, store, in.tsv, language);
    } catch (const QuillError& e) {
      result.err += "Quillrun: " + e.message().In(language) + "\n";
      result.status = ExitStatus::Failed;
    }
    Print(stdout, result.out);
    Print(stderr, result.err);
    return Code(result.status);
  }

  if (!in.noWindow) return WithWindow(programDirectory, argc, argv, !in.now, language);
  TerminalInteraction ui(language);
  NoWindow window(language);
  ProgramRun run(programDirectory, /*countdown=*/false, language);
  const int status = run.Run(window, ui);
  NotifyAfterTheRun(programDirectory, run.news(), /*window=*/false);
  return status;
}

}  // namespace
}  // namespace quill

int main(int argc, char** argv) { return quill::Main(argc, argv); }
