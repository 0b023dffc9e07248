#pragma once
// Quillrun's window lives in a module of its own, quillrun-window.so beside
// the program, loaded only when the strip is to be shown: a run without a
// window never loads the window toolkit, which is most of a start's time.
// This header is all that the program and the module share; it has no Qt.
namespace quill {

class Interaction;
class RunWindow;

// What the program hands the module: the run, called on a thread of its own
// while the window's thread keeps the strip painted and answers the buttons.
// It begins while the toolkit starts and the strip is built, and its first
// word to window or ui waits until they exist (run/window_gate.h); ui
// shows message boxes (on the window's thread). Returns the exit status.
class WindowedRun {
 public:
  virtual ~WindowedRun() = default;
  virtual int Run(RunWindow& window, Interaction& ui) noexcept = 0;
  // Called when there is too little memory for the window or the run's
  // thread, after a run that had begun has ended at its first word to the
  // strip, deleting nothing: says so in one line on stderr, logs the run that
  // could not start where it can, and returns the exit status. It allocates
  // nothing before it has given back the memory it keeps for the purpose.
  virtual int WindowFailed() noexcept = 0;
  // Called when the window's thread runs out of memory while Run goes on: the
  // run's thread cannot be stopped safely, so this says so in one line on
  // stderr and ends the process with exit status 1, as a kill would end it.
  [[noreturn]] virtual void Abandon() noexcept = 0;
};

// The module's entry: shows the strip, runs run beside it and returns its
// exit status; 1 after one line on stderr when there is no display, and
// run->WindowFailed's when the window cannot be made.
using WindowEntry = int (*)(int argc, char** argv, WindowedRun* run);

inline constexpr char kWindowEntryName[] = "QuillrunWithWindow";
inline constexpr char kWindowModuleName[] = "quillrun-window.so";

}  // namespace quill
