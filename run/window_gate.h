#pragma once
// The strip and its boxes as the run sees them before they exist: the run
// begins while the window toolkit starts and the strip is built, and its
// first word to either waits here until they are there. So the run's
// preparation (the store, the start-up steps) overlaps the window's start,
// and the strip still stands before anything is deleted: the run deletes only
// after PlaceAndShow, which reaches the strip itself.
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/errors.h"
#include "platform/interaction.h"
#include "run/run_display.h"

namespace quill {

// The window could not be made: the run ends at PlaceAndShow, having deleted nothing.
struct WindowGone : EndProgram {};

class WindowGate : public RunWindow, public Interaction {
 public:
  // Everything waiting goes on to window and ui; ended is called (on the run's
  // thread, or here when the run is over already) once RunEnded was.
  void Open(RunWindow& window, Interaction& ui, std::function<void()> ended);
  // No window will come: words to the window are dropped, PlaceAndShow throws
  // WindowGone, and messages go to ui (the terminal's).
  void Fail(Interaction& ui);
  // Called by the run's thread when the run has returned.
  void RunEnded();
  // For tests: waits until a call of the run waits at the closed gate.
  void WaitUntilSomeoneWaits();

  void ShowPhase(PhaseLine line, const Message& text) override;
  void ShowFolder(const Message& text) override;
  void ShowProgress(const std::string& text) override;
  void PlaceAndShow(double leftPercent, double topPercent) override;
  void ShowButtons(bool visible) override;
  void ShowLockWait(const std::string& path) override;
  void EndLockWait() override;
  StripButton WaitForEvents(std::uint32_t timeoutMs) override;

  void ShowMessage(const Message& text) override;
  bool AskYesNo(const Message& text, MessageIcon icon) override;
  std::string InputBox(const Message& prompt, const std::string& defaultText) override;
  std::string PickFolder() override;

 private:
  enum class State { Closed, Open, Failed };
  // The window once the gate is open, nullptr once it failed.
  RunWindow* Window();
  Interaction& Ui();
  void AwaitDecision(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable decided_, waiting_;
  State state_ = State::Closed;
  int waiters_ = 0;
  bool ended_ = false;
  RunWindow* window_ = nullptr;
  Interaction* ui_ = nullptr;
  std::function<void()> endedCall_;
};

}  // namespace quill
