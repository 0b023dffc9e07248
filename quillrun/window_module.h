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
// ui shows message boxes (on the window's thread). Returns the exit status.
class WindowedRun {
 public:
  virtual ~WindowedRun() = default;
  virtual int Run(RunWindow& window, Interaction& ui) noexcept = 0;
};

// The module's entry: shows the strip, runs run beside it and returns its
// exit status; 1 after one line on stderr when there is no display.
using WindowEntry = int (*)(int argc, char** argv, WindowedRun* run);

// The notification after a run (Qt's D-Bus module is in the module too): for
// the run whose processing began at startTime, when "Notify" is "1". Waits
// for the user's answer; returns 0.
using NotifyEntry = int (*)(const char* programDirectory, double startTime);

inline constexpr char kWindowEntryName[] = "QuillrunWithWindow";
inline constexpr char kNotifyEntryName[] = "QuillrunNotify";
inline constexpr char kWindowModuleName[] = "quillrun-window.so";

}  // namespace quill
