#include "quillrun/fmain_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "gui/metrics.h"

namespace quill {
namespace {

QString FromBytes(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

constexpr qint64 kFileRepaintMs = 40;

}  // namespace

FMainWindow::FMainWindow()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  using gui::TwipsToPixels;
  setWindowTitle(QStringLiteral("Quillsweep   for Windows95"));
  // The icon installed beside the desktop entries, under the same name.
  setWindowIcon(QIcon::fromTheme(QStringLiteral("quillsweep")));
  setFixedSize(TwipsToPixels(6840), TwipsToPixels(855));

  const QFont fixed = gui::JapaneseFont(QStringLiteral("ＭＳ ゴシック"), 12);
  const QFont proportional = gui::JapaneseFont(QStringLiteral("ＭＳ Ｐゴシック"), 12);
  auto makeLabel = [&](const QString& text, const QFont& font, int left, int top) {
    auto* label = new QLabel(text, this);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->move(TwipsToPixels(left), TwipsToPixels(top));
    label->adjustSize();
    return label;
  };
  label0_ = makeLabel(QStringLiteral("起動中"), fixed, 120, 120);
  lbFolder_ = makeLabel(QStringLiteral("Quillsweep"), proportional, 1320, 120);
  label1_ = makeLabel(QStringLiteral("まもなく"), fixed, 120, 480);
  lbFile_ = makeLabel(QStringLiteral("フォルダを整理します"), proportional, 1320, 480);

  auto makeButton = [&](const QString& text, int left, int index) {
    auto* button = new QPushButton(text, this);
    button->setGeometry(TwipsToPixels(left), TwipsToPixels(120), TwipsToPixels(1095), TwipsToPixels(615));
    button->hide();
    connect(button, &QPushButton::clicked, this, [this, index] { Click(index); });
    return button;
  };
  skip_ = makeButton(QStringLiteral("待機中止"), 4440, 1);
  cancel_ = makeButton(QStringLiteral("処理中止"), 5640, 2);
  skip_->setDefault(true);
}

void FMainWindow::SetText(QLabel* label, const std::string& text) {
  label->setText(FromBytes(text));
  label->adjustSize();
  label->repaint();
}

void FMainWindow::ShowPhase(int line, const std::string& text) {
  FlushFileText();
  SetText(phaseLabel(line), text);
}

void FMainWindow::ShowFolder(const std::string& text) {
  FlushFileText();
  SetText(lbFolder_, text);
}

void FMainWindow::ShowProgress(const std::string& text) {
  pendingFile_ = text;
  filePending_ = true;
  if (!filePainted_.isValid() || filePainted_.elapsed() >= kFileRepaintMs) FlushFileText();
}

void FMainWindow::FlushFileText() {
  if (!filePending_) return;
  filePending_ = false;
  SetText(lbFile_, pendingFile_);
  filePainted_.start();
}

void FMainWindow::PlaceAndShow(double leftPercent, double topPercent) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 640, 480);
  move(area.x() + static_cast<int>(area.width() * leftPercent / 100.0),
       area.y() + static_cast<int>(area.height() * topPercent / 100.0));
  show();
  raise();
  repaint();
}

void FMainWindow::ShowButtons(bool visible) {
  skip_->setVisible(visible);
  cancel_->setVisible(visible);
  if (visible) skip_->setFocus();
  repaint();
}

void FMainWindow::keyPressEvent(QKeyEvent* event) {
  // Enter presses the default button while it is shown.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && skip_->isVisible()) {
    Click(1);
    return;
  }
  QWidget::keyPressEvent(event);
}

void FMainWindow::closeEvent(QCloseEvent* event) {
  // The strip has no close box: the run ends the program, never the window manager.
  event->ignore();
}

void FMainWindow::Click(int index) {
  clicked_ = index;
  if (waiting_) waiting_->quit();
}

int FMainWindow::WaitForEvents(std::uint32_t timeoutMs) {
  if (clicked_ == 0) {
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
  return std::exchange(clicked_, 0);
}

}  // namespace quill
