/*
 * Lets one thread call a window and its dialogs before another has supplied them. The state starts
 * Closed until Open or Fail decides it; each forwarding call gets its target through Window or Ui,
 * which block in AwaitDecision until then. One mutex guards the state, the pointers and the end
 * callback, and is released before a target is called.
 */
#include "run/window_gate.h"

#include <utility>

namespace quill {

void WindowGate::Open(RunWindow& window, Interaction& ui, std::function<void()> ended) {
  bool over;
  {
    std::lock_guard lock(mutex_);
    window_ = &window;
    ui_ = &ui;
    state_ = State::Open;
    // Open and RunEnded may come in either order. If the run is already over, ended is called
    // below; otherwise it is stored for RunEnded to take.
    over = ended_;
    if (!over) endedCall_ = std::move(ended);
  }
  decided_.notify_all();
  if (over && ended) ended();
}

void WindowGate::Fail(Interaction& ui) {
  {
    std::lock_guard lock(mutex_);
    ui_ = &ui;
    state_ = State::Failed;
  }
  decided_.notify_all();
}

void WindowGate::RunEnded() {
  std::function<void()> call;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    call = std::move(endedCall_);
  }
  // Called after the mutex is released, so the callback may use the gate without deadlock.
  if (call) call();
}

void WindowGate::WaitUntilSomeoneWaits() {
  std::unique_lock lock(mutex_);
  waiting_.wait(lock, [this] { return waiters_ > 0; });
}

void WindowGate::AwaitDecision(std::unique_lock<std::mutex>& lock) {
  if (state_ != State::Closed) return;
  // Counted under the mutex, so WaitUntilSomeoneWaits also notices a waiter that came before it.
  ++waiters_;
  waiting_.notify_all();
  // The wait gives up the mutex, which Open or Fail needs to change the state.
  decided_.wait(lock, [this] { return state_ != State::Closed; });
  --waiters_;
}

RunWindow* WindowGate::Window() {
  std::unique_lock lock(mutex_);
  AwaitDecision(lock);
  return state_ == State::Open ? window_ : nullptr;
}

Interaction& WindowGate::Ui() {
  std::unique_lock lock(mutex_);
  AwaitDecision(lock);
  return *ui_;
}

void WindowGate::ShowPhase(PhaseLine line, const Message& text) {
  if (RunWindow* w = Window()) w->ShowPhase(line, text);
}
void WindowGate::ShowFolder(const Message& text) {
  if (RunWindow* w = Window()) w->ShowFolder(text);
}
void WindowGate::ShowProgress(const std::string& text) {
  if (RunWindow* w = Window()) w->ShowProgress(text);
}
void WindowGate::PlaceAndShow(double leftPercent, double topPercent) {
  RunWindow* w = Window();
  if (!w) throw WindowGone{};
  w->PlaceAndShow(leftPercent, topPercent);
}
void WindowGate::ShowButtons(bool visible) {
  if (RunWindow* w = Window()) w->ShowButtons(visible);
}
void WindowGate::ShowLockWait(const std::string& path) {
  if (RunWindow* w = Window()) w->ShowLockWait(path);
}
void WindowGate::EndLockWait() {
  if (RunWindow* w = Window()) w->EndLockWait();
}
StripButton WindowGate::WaitForEvents(std::uint32_t timeoutMs) {
  RunWindow* w = Window();
  // After Fail this returns None at once, without waiting out timeoutMs.
  return w ? w->WaitForEvents(timeoutMs) : StripButton::None;
}

void WindowGate::ShowMessage(const Message& text) { Ui().ShowMessage(text); }
bool WindowGate::AskYesNo(const Message& text, MessageIcon icon) { return Ui().AskYesNo(text, icon); }
std::string WindowGate::InputBox(const Message& prompt, const std::string& defaultText) {
  return Ui().InputBox(prompt, defaultText);
}
std::string WindowGate::PickFolder() { return Ui().PickFolder(); }

}  // namespace quill
