// The floors of any Qt window, in a program that links Qt Widgets and
// nothing else: an empty dialog, shown and painted once, or with "label" the
// same dialog holding one line of text, which also pays for finding fonts.
#include <QDialog>
#include <QLabel>
#include <cstring>

#include "quit_at_first_paint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QuitAtFirstPaint quit;
  QDialog dialog;
  if (argc == 2 && std::strcmp(argv[1], "label") == 0) new QLabel(QStringLiteral("Custom Quillsweep"), &dialog);
  dialog.installEventFilter(&quit);
  dialog.show();
  return app.exec();
}
