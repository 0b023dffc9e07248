#include "quillrun/fmain_window.h"

#include <algorithm>
#include <utility>

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "gui/metrics.h"
#include "gui/translation.h"
#include "gui/window_system.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/window_places.h"

namespace quill {
namespace {

// Quits a wait as soon as the window is exposed.
class ExposeWatch : public QObject {
 public:
  explicit ExposeWatch(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Expose) loop_.quit();
    return false;
  }

 private:
  QEventLoop& loop_;
};

}  // namespace

FMainWindow::FMainWindow(WindowPlaces* places)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      places_(places) {
  using gui::TwipsToPixels;
  setWindowTitle(gui::Tr("Quillsweep   for Windows95"));
  setFixedSize(TwipsToPixels(6840), TwipsToPixels(855));

  const QFont fixed = gui::InstalledJapaneseFont(QStringLiteral("ＭＳ ゴシック"), 12);
  const QFont proportional = gui::InstalledJapaneseFont(QStringLiteral("ＭＳ Ｐゴシック"), 12);
  auto makeLabel = [&](const char* text, const QFont& font, int left, int top) {
    auto* label = new QLabel(gui::Tr(text), this);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->move(TwipsToPixels(left), TwipsToPixels(top));
    label->adjustSize();
    return label;
  };
  labels_[kUpper] = makeLabel("起動中", fixed, 120, 120);
  labels_[kFolder] = makeLabel("Quillsweep", proportional, 1320, 120);
  labels_[kLower] = makeLabel("まもなく", fixed, 120, 480);
  labels_[kFile] = makeLabel("フォルダを整理します", proportional, 1320, 480);

  auto makeButton = [&](const char* text, int left, StripButton which) {
    auto* button = new QPushButton(gui::Tr(text), this);
    button->setGeometry(TwipsToPixels(left), TwipsToPixels(120), TwipsToPixels(1095), TwipsToPixels(615));
    button->hide();
    connect(button, &QPushButton::clicked, this, [this, which] { Click(which); });
    return button;
  };
  skip_ = makeButton("待機中止", 4440, StripButton::StopWaiting);
  cancel_ = makeButton("処理中止", 5640, StripButton::Cancel);
  skip_->setDefault(true);

  paintTimer_.setSingleShot(true);
  paintTimer_.setTimerType(Qt::PreciseTimer);
  connect(&paintTimer_, &QTimer::timeout, this, [this] { PaintNow(); });
}

bool FMainWindow::OnOwnThread() const { return QThread::currentThread() == thread(); }

void FMainWindow::OnWindowThread(const std::function<void()>& work) {
  if (OnOwnThread()) {
    work();
  } else {
    QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
  }
}

void FMainWindow::Hand(Slot slot, const std::string& text) {
  bool queue = false;
  {
    std::lock_guard lock(mutex_);
    handed_[slot] = text;
    changed_[slot] = true;
    queue = !std::exchange(paintQueued_, true);
  }
  if (OnOwnThread()) {
    PaintNow();
  } else if (queue) {
    QMetaObject::invokeMethod(this, [this] { PaintSoon(); }, Qt::QueuedConnection);
  }
}

void FMainWindow::PaintSoon() {
  constexpr auto kPaint = static_cast<std::uint32_t>(kPaintMs);
  const std::uint32_t since = paintedAt_ ? clock().TickCount() - *paintedAt_ : kPaint;  // wraps modulo 2^32
  if (since >= kPaint) {
    PaintNow();
  } else if (!paintTimer_.isActive()) {
    paintTimer_.start(static_cast<int>(kPaintMs - since));
  }
}

void FMainWindow::PaintNow() {
  std::array<std::string, kSlots> texts;
  std::array<bool, kSlots> changed{};
  {
    std::lock_guard lock(mutex_);
    texts = handed_;
    changed = std::exchange(changed_, {});
    paintQueued_ = false;
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    if (!changed[slot]) continue;
    labels_[slot]->setText(QString::fromStdString(texts[slot]));
    labels_[slot]->adjustSize();
    labels_[slot]->repaint();
  }
  paintedAt_ = clock().TickCount();
}

void FMainWindow::ShowPhase(PhaseLine line, const Message& text) {
  Hand(line == PhaseLine::Upper ? kUpper : kLower, text.In(gui::ShownLanguage()));
}
void FMainWindow::ShowFolder(const Message& text) { Hand(kFolder, text.In(gui::ShownLanguage())); }
void FMainWindow::ShowProgress(const std::string& text) { Hand(kFile, text); }

void FMainWindow::PlaceAndShow(double leftPercent, double topPercent) {
  OnWindowThread([&] {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 640, 480);
    ScreenRect wanted{area.x() + static_cast<int>(area.width() * leftPercent / 100.0),
                      area.y() + static_cast<int>(area.height() * topPercent / 100.0), width(), height()};
    if (places_) {
      // The others are strips like this one, frame included, which this one has not yet.
      for (const ScreenRect& other : places_->others()) {
        wanted.width = std::max(wanted.width, other.width);
        wanted.height = std::max(wanted.height, other.height);
      }
      wanted = PlaceClearOf(wanted, places_->others(), {area.x(), area.y(), area.width(), area.height()});
    }
    move(wanted.x, wanted.y);
    // The strip is no task of its own and has no buttons; it only moves.
    gui::KeepOutOfTaskBars(*this);
    gui::KeepFixedFrame(*this, gui::FrameButtons::None);
    show();
    raise();
    // Painting before the window system has mapped the window paints nothing.
    WaitUntilExposed();
    repaint();
    RecordPlace();
    // Reading the icon theme takes longer than the rest of the start: it
    // comes once the strip stands, while the run goes on.
    if (!iconSet_) QTimer::singleShot(0, this, [this] { SetIcon(); });
  });
}

void FMainWindow::SetIcon() {
  if (std::exchange(iconSet_, true)) return;
  // The icon installed beside the desktop entries, under the same name; the
  // program's own copy where none is installed.
  setWindowIcon(QIcon::fromTheme(QStringLiteral("quillsweep"), QIcon(QStringLiteral(":/quillrun/quillsweep.png"))));
}

void FMainWindow::RecordPlace() {
  if (!places_ || !isVisible()) return;
  const QRect frame = frameGeometry();
  places_->Record({frame.x(), frame.y(), frame.width(), frame.height()});
}

void FMainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  RecordPlace();  // the user may drag the strip where a later one would have gone
}

void FMainWindow::WaitUntilExposed() {
  QWindow* handle = windowHandle();
  if (!handle || handle->isExposed()) return;
  QEventLoop loop;
  ExposeWatch watch(loop);
  handle->installEventFilter(&watch);
  QTimer::singleShot(2000, &loop, &QEventLoop::quit);  // a window manager that never maps it
  loop.exec();
  handle->removeEventFilter(&watch);
}

void FMainWindow::ShowButtons(bool visible) {
  OnWindowThread([&] {
    skip_->setVisible(visible);
    cancel_->setVisible(visible);
    if (visible) skip_->setFocus();
    repaint();
  });
}

// The upper line says what the run waits for; the lower keeps the step that waits.
void FMainWindow::ShowLockWait(const std::string& path) {
  OnWindowThread([&] {
    PaintNow();  // what was handed over last is what comes back
    for (Slot slot : {kUpper, kFolder}) beforeLockWait_[slot] = labels_[slot]->text().toStdString();
  });
  ShowPhase(PhaseLine::Upper, Message(MessageId::PhaseWaiting));
  // The file's name: its folder is the program directory, and a whole path would not fit.
  ShowFolder(Message(MessageId::LockInUse, path.substr(path.rfind('/') + 1), kLockWaitSeconds));
}

void FMainWindow::EndLockWait() {
  for (Slot slot : {kUpper, kFolder}) Hand(slot, beforeLockWait_[slot]);
}

void FMainWindow::keyPressEvent(QKeyEvent* event) {
  // Enter presses the default button while it is shown.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && skip_->isVisible()) {
    Click(StripButton::StopWaiting);
    return;
  }
  QWidget::keyPressEvent(event);
}

void FMainWindow::closeEvent(QCloseEvent* event) {
  // The strip has no close box: the run ends the program, never the window manager.
  event->ignore();
}

void FMainWindow::Click(StripButton which) {
  {
    std::lock_guard lock(mutex_);
    clicked_ = which;
  }
  clickedSignal_.notify_all();
  if (waiting_) waiting_->quit();
}

StripButton FMainWindow::WaitForEvents(std::uint32_t timeoutMs) {
  if (!OnOwnThread()) {
    // The window's thread delivers the events meanwhile; a click wakes the wait.
    std::unique_lock lock(mutex_);
    clickedSignal_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return clicked_ != StripButton::None; });
    return std::exchange(clicked_, StripButton::None);
  }
  bool idle;
  {
    std::lock_guard lock(mutex_);
    idle = clicked_ == StripButton::None;
  }
  if (idle) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(timeoutMs));
    waiting_ = &loop;
    loop.exec();
    waiting_ = nullptr;
  }
  std::lock_guard lock(mutex_);
  return std::exchange(clicked_, StripButton::None);
}

}  // namespace quill
