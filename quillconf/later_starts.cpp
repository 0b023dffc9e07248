#include "quillconf/later_starts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include "quillconf/history_view.h"

namespace quill {
namespace {

constexpr int kRequestMs = 1000;  // a later start sends its request right after connecting
constexpr char kHistoryCommand[] = "history ";
constexpr char kRestorePart[] = " restore ";

}  // namespace

InstanceRequest RequestOfThisStart(const std::string* historyDay, const std::string* restoreRun) {
  InstanceRequest request{"show", ""};
  if (historyDay) request.command = kHistoryCommand + *historyDay;
  if (historyDay && restoreRun) request.command += kRestorePart + *restoreRun;
  // Wayland's token, or the X11 start-up id, lets the running editor take the focus.
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value && *value && request.token.empty()) request.token = value;
  }
  return request;
}

LaterStarts::LaterStarts(SingleInstance& instance, QWidget& window, HistoryKey& history)
    : instance_(instance), window_(window), history_(history) {
  if (instance_.role() != InstanceRole::First) return;
  notifier_ = new QSocketNotifier(instance_.listener(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { TakeWaiting(); });
}

LaterStarts::~LaterStarts() = default;

void LaterStarts::TakeWaiting() {
  while (std::optional<InstanceRequest> request = instance_.TakeRequest(kRequestMs)) Apply(*request);
}

void LaterStarts::Apply(const InstanceRequest& request) {
  // Before the window shows (a start-up question is open), the question comes forward.
  if (!window_.isVisible()) {
    pending_ = request;
    if (QWidget* question = QApplication::activeModalWidget()) BringForward(*question, request.token);
    return;
  }
  const bool history = request.command.rfind(kHistoryCommand, 0) == 0;
  QWidget* modal = QApplication::activeModalWidget();
  if (history && !modal) {
    HistoryView* view = history_.Open();
    std::string day = request.command.substr(sizeof kHistoryCommand - 1);
    std::size_t run = 0;
    if (const std::size_t at = day.find(kRestorePart); at != std::string::npos) {
      const std::string number = day.substr(at + sizeof kRestorePart - 1);
      day.erase(at);
      if (!number.empty() && number.size() <= 6 && number.find_first_not_of("0123456789") == std::string::npos)
        run = std::stoul(number);
    }
    view->ShowDay(QString::fromStdString(day));
    BringForward(*view, request.token);
    // The notification's "元に戻す": the run's files first, then the one question.
    if (run > 0)
      if (RestoreDialog* dialog = view->AskRestore(run)) BringForward(*dialog, request.token);
    return;
  }
  // A message box or question of the editor is answered first.
  BringForward(modal ? *modal : window_, request.token);
}

void LaterStarts::WindowShown() {
  if (std::optional<InstanceRequest> request = std::exchange(pending_, std::nullopt)) Apply(*request);
}

void LaterStarts::BringForward(QWidget& widget, const std::string& token) {
  // The compositor lets a window take the focus with the token of the start the user made.
  if (!token.empty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
  if (widget.isMinimized()) widget.showNormal();
  widget.show();
  widget.raise();
  widget.activateWindow();
}

}  // namespace quill
