// Quillrun: started at log-on (or by a timer), it cleans every configured
// folder once and ends. This entry has no window toolkit: the strip is
// loaded from its module only when it is to be shown.
#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/command_options.h"
#include "platform/errors.h"
#include "platform/file_lock.h"
#include "platform/interaction.h"
#include "platform/language.h"
#include "platform/program_directory.h"
#include "quillrun/command_line.h"
#include "quillrun/dry_run.h"
#include "quillrun/run_display.h"
#include "quillrun/run_driver.h"
#include "quillrun/terminal_interaction.h"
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
  ProgramRun(std::string programDirectory, bool countdown)
      : programDirectory_(std::move(programDirectory)), countdown_(countdown) {}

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
      startTime_ = outcome.startTime;
      return Code(outcome.Exit());
    } catch (const RunCancelled&) {
      return Code(ExitStatus::Done);
    } catch (const EndProgram&) {
      return Code(ExitStatus::Failed);
    } catch (const std::exception& e) {
      ui.ShowMessage(MessageOf(e));
      return Code(ExitStatus::Failed);
    }
  }

  // When the logged run began; 0 while no run was logged.
  double startTime() const { return startTime_; }

 private:
  std::string programDirectory_;
  bool countdown_;
  double startTime_ = 0;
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

// The word after a run: only with "Notify" = "1", through the window module,
// which carries Qt's D-Bus module, so a run without it never loads Qt.
void NotifyAfterTheRun(const std::string& programDirectory, double startTime) {
  if (startTime == 0) return;
  try {
    SettingsStore store(SettingsStore::DefaultPath(), StoreAccess::ReadOnly);
    if (!ReadSwitch(store, kNotifySetting)) return;
  } catch (const QuillError&) {
    return;
  }
  void* handle = OpenWindowModule();
  if (auto entry = handle ? reinterpret_cast<NotifyEntry>(dlsym(handle, kNotifyEntryName)) : nullptr)
    entry(programDirectory.c_str(), startTime);
}

int WithWindow(const std::string& programDirectory, int argc, char** argv, bool countdown) {
  void* handle = OpenWindowModule();
  auto entry = handle ? reinterpret_cast<WindowEntry>(dlsym(handle, kWindowEntryName)) : nullptr;
  if (!entry) {
    const char* why = dlerror();
    Print(stderr, "Quillrun: cannot load the window (" + std::string(why ? why : kWindowModuleName) +
                      "); Quillrun --no-window runs without one\n");
    return Code(ExitStatus::Failed);
  }
  ProgramRun run(programDirectory, countdown);
  // The module stays loaded until the process ends: Qt's own clean-up runs then.
  const int status = entry(argc, argv, &run);
  NotifyAfterTheRun(programDirectory, run.startTime());
  return status;
}

int Main(int argc, char** argv) {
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

  if (!in.noWindow) return WithWindow(programDirectory, argc, argv, !in.now);
  TerminalInteraction ui(language);
  NoWindow window(language);
  ProgramRun run(programDirectory, /*countdown=*/false);
  const int status = run.Run(window, ui);
  NotifyAfterTheRun(programDirectory, run.startTime());
  return status;
}

}  // namespace
}  // namespace quill

int main(int argc, char** argv) { return quill::Main(argc, argv); }
