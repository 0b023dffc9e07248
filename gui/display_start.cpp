#include "gui/display_start.h"

#include <QString>
#include <QDebug>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/session_bus.h"

namespace quill::gui {
namespace {

const char* g_program = "";
const char* g_advice = "";
QtMessageHandler g_previous = nullptr;
// Qt's messages while the display opens, passed on once it did.
std::vector<std::pair<QtMsgType, QString>>* g_held = nullptr;

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

void Say(const std::string& why) {
  const std::string line = std::string(g_program) + ": " + why + "; " + g_advice + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Only the window systems that need a display server: offscreen, minimal,
// vnc and the like need none.
bool NeedsDisplayServer() {
  const char* platform = Env("QT_QPA_PLATFORM");
  if (!platform) return true;
  std::string_view list(platform);
  while (!list.empty()) {
    std::string_view entry = list.substr(0, list.find(';'));
    entry = entry.substr(0, entry.find(':'));  // "xcb:option" and the like
    if (entry != "xcb" && entry.rfind("wayland", 0) != 0) return false;
    list.remove_prefix(std::min(list.size(), entry.size() + 1));
    if (!list.empty() && list.front() == ';') list.remove_prefix(1);
  }
  return true;
}

// A display that was named but cannot be opened: Qt ends with a fatal
// message and an abort; say it in one line and exit 1 instead.
void WhileOpening(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) {
    const char* display = Env("DISPLAY");
    Say(std::string("cannot open the display") + (display ? std::string(" ") + display : std::string()));
    std::_Exit(1);
  }
  if (g_held) g_held->emplace_back(type, message);
}

void KeepDbusFromStartingADaemon() {
  if (SessionBusIsOurs()) return;  // the session's bus, as our own client would take it
  // No bus of ours (none, or one a root run inherited from another user):
  // libdbus would speak to it or autolaunch one through dbus-launch. An
  // address of no known transport fails at once, and nothing is started.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace

DisplayStart::DisplayStart(const char* program, const char* advice) {
  g_program = program;
  g_advice = advice;
  if (NeedsDisplayServer() && !Env("DISPLAY") && !Env("WAYLAND_DISPLAY")) {
    Say("no graphical display (DISPLAY is not set)");
    ok_ = false;
    return;
  }
  KeepDbusFromStartingADaemon();
  g_held = new std::vector<std::pair<QtMsgType, QString>>();
  g_previous = qInstallMessageHandler(WhileOpening);
  watching_ = true;
}

void DisplayStart::Opened() {
  if (!watching_) return;
  watching_ = false;
  qInstallMessageHandler(g_previous);
  auto held = std::exchange(g_held, nullptr);
  for (const auto& [type, text] : *held) {
    switch (type) {
      case QtDebugMsg: qDebug().noquote() << text; break;
      case QtInfoMsg: qInfo().noquote() << text; break;
      case QtCriticalMsg: qCritical().noquote() << text; break;
      default: qWarning().noquote() << text; break;
    }
  }
  delete held;
}

DisplayStart::~DisplayStart() { Opened(); }

}  // namespace quill::gui
