#pragma once
// F1 anywhere in the editor, its input boxes included, opens the guide to the
// instruction language in the language of the windows (docs/LANGUAGE.md or
// docs/LANGUAGE.ja.md, built into the program), so the rows can be written
// without leaving the editor or changing its layout.
#include <QObject>
#include <QPointer>

#include "gui/translation.h"

class QDialog;
class QWidget;

namespace quill {

class LanguageHelp : public QObject {
 public:
  // Watches every key press of the application; mainWindow owns the guide
  // unless a modal box is open, which then does, so the box does not block it.
  LanguageHelp(QWidget* mainWindow, gui::Language language);
  ~LanguageHelp() override;

  // Opens the guide, or raises it when it is open already; returns its window.
  QDialog* Open();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* mainWindow_;
  gui::Language language_;
  QPointer<QDialog> window_;
};

}  // namespace quill
