/*
 * Fits the program to its window system in three stages. Before the application is created,
 * PlatformChoice may steer Qt to X11 through the environment; afterwards the window functions
 * write X11 properties straight through Qt's own connection; at the end EndApplication decides
 * whether the application object is destroyed at all. The property functions do nothing when Qt
 * runs on another platform or XCB is not built in.
 */
#include "gui/window_system.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef QUILL_HAVE_XCB
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#endif

namespace quill::gui {
namespace {

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

#ifdef QUILL_HAVE_XCB
// The X11 connection, or nullptr on any other window system.
xcb_connection_t* X11() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  // Waits for the server's answer. The 0 asks for the atom to be created if it does not exist yet;
  // the reply is allocated by xcb and must be freed here.
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}
#endif

}  // namespace

const char* ChosenPlatform(WindowNeeds needs, const char* platform, const char* waylandDisplay,
                           const char* x11Display) {
  // An empty variable counts as unset. A PlacedStrip with both displays named gets "xcb;wayland";
  // with WAYLAND_DISPLAY alone it gets nullptr, since there is no X server to go to.
  if (needs != WindowNeeds::PlacedStrip || (platform && *platform)) return nullptr;
  if (!waylandDisplay || !*waylandDisplay || !x11Display || !*x11Display) return nullptr;
  // Native Wayland still, should Xwayland fail to answer.
  return "xcb;wayland";
}

PlatformChoice::PlatformChoice(WindowNeeds needs) {
  if (const char* chosen = ChosenPlatform(needs, Env("QT_QPA_PLATFORM"), Env("WAYLAND_DISPLAY"), Env("DISPLAY"))) {
    setenv("QT_QPA_PLATFORM", chosen, 1);
    set_ = true;
  }
}

PlatformChoice::~PlatformChoice() {
  // Removing the variable is enough: set_ is true only where it was unset or empty before.
  if (set_) unsetenv("QT_QPA_PLATFORM");
}

void NameForDesktop(const char* program, const char* desktopEntry) {
  QGuiApplication::setApplicationName(QString::fromUtf8(program));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopEntry));
}

void EndApplication(std::unique_ptr<QApplication>& app) {
  // The platform name is read while the application still exists. The caller's pointer is null
  // afterwards on either path.
  if (app && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    (void)app.release();  // the compositor drops the connection when the process ends
    return;
  }
  app.reset();
}

void KeepFixedFrame(QWidget& window, FrameButtons buttons) {
#ifdef QUILL_HAVE_XCB
  xcb_connection_t* c = X11();
  if (!c) return;
  // The Motif hints: flags, functions, decorations, input mode, status.
  enum : std::uint32_t { kFunctions = 1, kDecorations = 2 };
  enum : std::uint32_t { kFuncMove = 4, kFuncClose = 32 };
  enum : std::uint32_t { kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16 };
  const bool close = buttons == FrameButtons::CloseOnly;
  // CloseOnly gives {3, 36, 26, 0, 0}: move and close, with border, title and menu. None gives {3,
  // 4, 10, 0, 0}: move only, with border and title.
  const std::uint32_t hints[5] = {kFunctions | kDecorations, kFuncMove | (close ? kFuncClose : 0u),
                                  kDecorBorder | kDecorTitle | (close ? kDecorMenu : 0u), 0, 0};
  const xcb_atom_t motif = Atom(c, "_MOTIF_WM_HINTS");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), motif, motif, 32, 5, hints);
  xcb_flush(c);
#else
  (void)window;
  (void)buttons;
#endif
}

// _NET_WM_STATE_SKIP_TASKBAR, set before the window is mapped (Qt adds its
// own states to what it finds there).
void KeepOutOfTaskBars(QWidget& window) {
#ifdef QUILL_HAVE_XCB
  xcb_connection_t* c = X11();
  // Once a window is mapped its state belongs to the window manager, and replacing the property
  // would no longer be the way to change it.
  if (!c || window.isVisible()) return;
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  const xcb_atom_t skip[] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), state, XCB_ATOM_ATOM, 32, 2,
                      skip);
  xcb_flush(c);
#else
  (void)window;
#endif
}

}  // namespace quill::gui
