#include "quillconf/language_help.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVBoxLayout>

// Outside any namespace, as Qt's macro requires; pulls the guide out of the static library.
static void InitGuideResource() { Q_INIT_RESOURCE(language_help); }

namespace quill {

namespace {

// Each guide names the window's controls as that language's window shows them.
QString GuideMarkdown(gui::Language language) {
  QFile file(language == gui::Language::English ? QStringLiteral(":/quillsweep/LANGUAGE.md")
                                                : QStringLiteral(":/quillsweep/LANGUAGE.ja.md"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

// The anchor a heading gets in the guide's links: lower case, blanks as "-", no punctuation.
QString HeadingAnchor(const QString& heading) {
  QString anchor;
  for (const QChar c : heading.toLower())
    if (c.isLetterOrNumber() || c == u'-') anchor += c;
    else if (c == u' ') anchor += u'-';
  return anchor;
}

// Markdown headings carry no anchors of their own: find the heading by its text.
void ScrollToHeading(QTextBrowser* text, const QString& anchor) {
  QTextDocument* doc = text->document();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().headingLevel() == 0 || HeadingAnchor(block.text()) != anchor) continue;
    text->verticalScrollBar()->setValue(static_cast<int>(doc->documentLayout()->blockBoundingRect(block).top()));
    return;
  }
}

}  // namespace

LanguageHelp::LanguageHelp(QWidget* mainWindow, gui::Language language)
    : mainWindow_(mainWindow), language_(language) {
  InitGuideResource();
  qApp->installEventFilter(this);
}

LanguageHelp::~LanguageHelp() {
  qApp->removeEventFilter(this);
  delete window_.data();
}

QDialog* LanguageHelp::Open() {
  // A modal box blocks every window but its own children: the guide must be one.
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner) owner = mainWindow_;
  if (window_ && window_->parentWidget() != owner) delete window_.data();
  if (!window_) {
    window_ = new QDialog(owner);
    window_->setObjectName(QStringLiteral("languageHelp"));
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->setWindowTitle(gui::Tr("コードの書き方"));
    auto* text = new QTextBrowser(window_);
    text->setObjectName(QStringLiteral("languageHelpText"));
    text->setAccessibleName(window_->windowTitle());
    text->setOpenLinks(false);  // the guide's own anchors only; nothing is opened outside
    text->setMarkdown(GuideMarkdown(language_));
    QObject::connect(text, &QTextBrowser::anchorClicked, text, [text](const QUrl& url) {
      if (url.hasFragment() && url.path().isEmpty()) ScrollToHeading(text, url.fragment());
    });
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    window_->resize(760, 560);
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
  return window_;
}

bool LanguageHelp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
      watched->isWidgetType()) {
    Open();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quill
