#pragma once
// How the windows meet the desktop: which window system a program uses, the
// names by which docks match its windows to its launcher, and the hints a
// window manager reads for a window of fixed size or one that is no task.
#include <memory>

class QApplication;
class QWidget;

namespace quill::gui {

enum class WindowNeeds {
  Ordinary,  // any window system serves: the toolkit's own choice
  // A placed, always-on-top strip kept off the task bar: native Wayland
  // lets a client do none of that, so X11 (Xwayland) where it is there.
  PlacedStrip,
};

// While it lives (around the creation of the application), QT_QPA_PLATFORM
// names the window system that serves needs, unless the user named one;
// afterwards the environment is as it was, so programs started later (the
// editor from the notification) make their own choice.
class PlatformChoice {
 public:
  explicit PlatformChoice(WindowNeeds needs);
  ~PlatformChoice();
  PlatformChoice(const PlatformChoice&) = delete;
  PlatformChoice& operator=(const PlatformChoice&) = delete;

 private:
  bool set_ = false;
};

// The platform PlatformChoice sets for needs in the given environment
// (nullptr for an unset variable); nullptr when it leaves the choice alone.
const char* ChosenPlatform(WindowNeeds needs, const char* platform, const char* waylandDisplay, const char* x11Display);

// After the application exists: the X11 class of its windows is program
// ("Quillconf"), as the desktop entry's StartupWMClass says, and on Wayland
// its windows carry the desktop entry's name (without ".desktop") as app id.
void NameForDesktop(const char* program, const char* desktopEntry);

// A window manager of X11 offers neither resizing nor maximising the window,
// and only the buttons given (its minimum and maximum size are its size
// already: Qt's fixed size). Qt itself always offers resizing in the Motif
// hints. Creates the native window when there is none yet.
enum class FrameButtons { CloseOnly, None };
void KeepFixedFrame(QWidget& window, FrameButtons buttons);

// Ends the application at the program's end. On Wayland it is left to the
// end of the process instead: Qt 6.4's Wayland client can hang for ever in
// the teardown of its display, waiting for its event thread.
void EndApplication(std::unique_ptr<QApplication>& app);

// Before the window is first shown: it is no task of its own (X11).
void KeepOutOfTaskBars(QWidget& window);

}  // namespace quill::gui
