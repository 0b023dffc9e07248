// A stand-in desktop notification service for tests, on the session bus that
// DBUS_SESSION_BUS_ADDRESS names: each Notify call becomes one line of the
// record file (app, summary, body, actions; tabs between, "\n" for a newline),
// and the mode says how the user answers: "invoke" chooses the history action,
// "restore" the action that undoes the run,
// "close" dismisses the notification, "noactions" offers no actions at all,
// "silent" shows it and never tells of the user again, "mute" takes the call
// and never answers it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QFile>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>

class Service : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  Service(QString record, QString mode) : record_(std::move(record)), mode_(std::move(mode)) {}

 public slots:
  QStringList GetCapabilities() {
    return mode_ == QLatin1String("noactions") ? QStringList{"body"} : QStringList{"actions", "body"};
  }
  uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap&, int) {
    if (mode_ == QLatin1String("mute")) {
      setDelayedReply(true);  // and the reply never comes
      return 0;
    }
    QFile file(record_);
    file.open(QIODevice::Append);
    QString text = body;
    text.replace('\n', QLatin1String("\\n"));
    file.write((app + '\t' + summary + '\t' + text + '\t' + actions.join('|') + '\n').toUtf8());
    file.close();
    const uint id = ++last_;
    // The answer comes after the reply, as a user's click would.
    QTimer::singleShot(50, this, [this, id] {
      if (mode_ == QLatin1String("invoke")) emit ActionInvoked(id, QStringLiteral("history"));
      if (mode_ == QLatin1String("restore")) emit ActionInvoked(id, QStringLiteral("restore"));
      if (mode_ == QLatin1String("close")) emit NotificationClosed(id, 2);
    });
    return id;
  }
  void CloseNotification(uint) {}
  QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion) {
    vendor = "test";
    version = "1";
    protocolVersion = "1.2";
    return QStringLiteral("fake");
  }

 signals:
  void ActionInvoked(uint id, const QString& key);
  void NotificationClosed(uint id, uint reason);

 private:
  QString record_, mode_;
  uint last_ = 0;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) return 2;
  Service service(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject("/org/freedesktop/Notifications", &service,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
      !bus.registerService("org.freedesktop.Notifications")) {
    std::fprintf(stderr, "cannot register: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "fake_notification_service.moc"
