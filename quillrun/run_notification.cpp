/*
 * Turns a finished run into one desktop notification and reports how far it got as a
 * NotifyOutcome. NotifyAfterRun goes through its checks in order (setting, log, anything worth
 * saying), fills in a default openHistory, and hands over to SendRunNotification. That one finds a
 * bus, asks for the service and its capabilities, sends the words, and waits in a local event loop
 * only when an action was offered. Answer ties the service's signals to that loop.
 */
#include "quillrun/run_notification.h"

#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/program_directory.h"
#include "platform/path_rules.h"
#include "settings/app_context.h"
#include "settings/settings_store.h"

namespace quill {

namespace {

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
// Qt keeps a connection under this name until disconnectFromBus is called with it, so each return
// after connectToBus has to make that call first.
const char kConnectionName[] = "quillsweep-notify";
const char kActionHistory[] = "history";

// The session bus that is already running: the address the session gives,
// or the user's bus socket. Never "autolaunch:", which would start one.
QString SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) {
    const QString text = QString::fromUtf8(address);
    // An empty result ends in NoBus; an autolaunch address does not fall through to the socket
    // below.
    return text.startsWith(QLatin1String("autolaunch:")) ? QString() : text;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  const std::string socket = JoinPath(runtime, "bus");
  struct stat st {};
  if (fs().Lstat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  return QStringLiteral("unix:path=") + QString::fromStdString(socket);
}

// Receives the service's signals for the one notification sent.
class Answer : public QObject {
  Q_OBJECT

 public:
  explicit Answer(QEventLoop& loop) : loop_(loop) {}
  // Stays 0 until the service has replied with the notification's number; the slots ignore signals
  // for other notifications.
  uint id = 0;
  bool chosen = false;

 public slots:
  void OnAction(uint notification, const QString& key) {
    if (notification != id) return;
    // Another key also ends the wait, but leaves chosen false, so the outcome stays Shown.
    if (key == QLatin1String(kActionHistory) || key == QLatin1String("default")) chosen = true;
    loop_.quit();
  }
  void OnClosed(uint notification, uint) {
    if (notification == id) loop_.quit();
  }

 private:
  QEventLoop& loop_;
};

}  // namespace

NotifyOutcome SendRunNotification(const RunNews& news, const NotifyOptions& options) {
  const QString address = SessionBusAddress();
  if (address.isEmpty()) return NotifyOutcome::NoBus;
  NotifyOutcome outcome = NotifyOutcome::Shown;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(address, QLatin1String(kConnectionName));
    if (!bus.isConnected()) {
      QDBusConnection::disconnectFromBus(QLatin1String(kConnectionName));
      return NotifyOutcome::NoBus;
    }
    // Asked first, so that no service is started by activation either.
    const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(QLatin1String(kService));
    // A failed query counts as no service.
    if (!registered.isValid() || !registered.value()) {
      QDBusConnection::disconnectFromBus(QLatin1String(kConnectionName));
      return NotifyOutcome::NoService;
    }

    QDBusMessage capabilities =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                                       QStringLiteral("GetCapabilities"));
    // The service may have left the bus since the check above; this keeps the call from starting
    // it again.
    capabilities.setAutoStartService(false);
    const QDBusReply<QStringList> caps = bus.call(capabilities, QDBus::Block, 5000);
    // Without a usable reply the notification still goes out, but with no action and no waiting. A
    // true value also guarantees that openHistory can be called below.
    const bool actions = options.openHistory && caps.isValid() && caps.value().contains(QStringLiteral("actions"));

    auto words = [&](const Message& text) { return QString::fromStdString(text.In(options.language)); };
    // The list is flat, key then label: "default" is a click on the notification itself, "history"
    // its button. Both carry the same label and lead to the same place.
    QStringList actionList;
    if (actions)
      actionList << QStringLiteral("default") << words(NotificationAction()) << QLatin1String(kActionHistory)
                 << words(NotificationAction());
    QDBusMessage notify = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                         QLatin1String(kInterface), QStringLiteral("Notify"));
    notify.setAutoStartService(false);
    // The order and the exact types are the Notify signature: program, id to replace (0 for none),
    // icon, summary, body, actions, hints, and a timeout that -1 leaves to the service.
    notify << QStringLiteral("Quillsweep") << uint(0) << QStringLiteral("user-trash-full")
           << words(NotificationSummary()) << words(NotificationBody(news.tally))
           << actionList << QVariantMap{} << int(-1);

    QEventLoop loop;
    Answer answer(loop);
    if (actions) {
      // Connected before the call, so that no answer can come before we listen.
      bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                  QStringLiteral("ActionInvoked"), &answer, SLOT(OnAction(uint, QString)));
      bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                  QStringLiteral("NotificationClosed"), &answer, SLOT(OnClosed(uint, uint)));
    }
    const QDBusReply<uint> shown = bus.call(notify, QDBus::Block, 5000);
    if (!shown.isValid()) {
      outcome = NotifyOutcome::Refused;
    } else if (actions) {
      // Set before the loop runs: signals reach answer through this thread's events, so an early
      // click is still matched.
      answer.id = shown.value();
      // When the time runs out, chosen is still false and the outcome remains Shown.
      QTimer::singleShot(options.waitMilliseconds, &loop, &QEventLoop::quit);
      loop.exec();
      if (answer.chosen) {
        outcome = NotifyOutcome::ActionChosen;
        options.openHistory(QString::fromStdString(news.day));
      }
    }
  }
  QDBusConnection::disconnectFromBus(QLatin1String(kConnectionName));
  return outcome;
}

NotifyOutcome NotifyAfterRun(AppContext& ctx, const RunRecord& run, NotifyOptions options) {
  try {
    // Read first, so that a switched-off notification costs no reading of the log.
    if (!ReadSwitch(ctx.store, kNotifySetting)) return NotifyOutcome::Off;
  } catch (const std::exception&) {
    return NotifyOutcome::Off;  // the run is over and logged; a store that fails now costs only the word
  }
  const std::optional<RunNews> news = ReadRunNews(ctx.programDirectory, run);
  if (!news) return NotifyOutcome::NoNews;
  if (!WorthNotifying(news->tally)) return NotifyOutcome::NothingToSay;
  if (!options.openHistory) {
    // The editor beside Quillrun: with a system install it is not in the program directory.
    QString editor;
    try {
      editor = QString::fromStdString(JoinPath(ExecutableDirectory(), "Quillconf"));
    } catch (const QuillError&) {
      return NotifyOutcome::NoNews;
    }
    // The editor's path is captured by value because the string ends with this block. Started
    // detached, the editor lives on after this program ends.
    options.openHistory = [editor](const QString& day) {
      QProcess::startDetached(editor, {QStringLiteral("--history"), day});
    };
  }
  return SendRunNotification(*news, options);
}

}  // namespace quill

#include "run_notification.moc"
