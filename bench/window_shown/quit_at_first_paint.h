#pragma once
// Ends the program once the watched window has painted, printing the moment
// (CLOCK_REALTIME, in nanoseconds) when that paint was done, so that a script
// can time a start until the window shows without its teardown.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <ctime>

class QuitAtFirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) QTimer::singleShot(0, this, &QuitAtFirstPaint::Done);
    return QObject::eventFilter(watched, event);
  }

 private:
  static void Done() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    _exit(0);
  }
};
