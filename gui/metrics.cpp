#include "gui/metrics.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace quill::gui {

int TwipsToPixelsAt(int twips, double logicalDpi) {
  return static_cast<int>(std::lround(twips * logicalDpi / 1440.0));
}

int TwipsToPixels(int twips, const QWidget* widget) {
  QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
  double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return TwipsToPixelsAt(twips, dpi > 0 ? dpi : 96.0);
}

QFont JapaneseFont(const QString& name, int pointSize) {
  // A "P" in the name marks the proportional face; the others are fixed pitch.
  bool proportional = name.contains(QChar(0xFF30)) || name.contains(QLatin1Char('P'));
  QFont font;
  // IPAPGothic is the proportional face of the IPA Gothic pair.
  font.setFamilies({proportional ? QStringLiteral("IPAPGothic") : QStringLiteral("IPAGothic"),
                    QStringLiteral("Noto Sans CJK JP"),
                    proportional ? QStringLiteral("Sans Serif") : QStringLiteral("Monospace")});
  font.setStyleHint(proportional ? QFont::SansSerif : QFont::Monospace);
  font.setPointSize(pointSize);
  return font;
}

QFont InstalledJapaneseFont(const QString& name, int pointSize) {
  QFont font = JapaneseFont(name, pointSize);
  // Keyed by the first family: one entry for the fixed-pitch list, one for the proportional.
  static QHash<QString, QString> installed;
  const QStringList families = font.families();
  auto found = installed.constFind(families.front());
  if (found == installed.constEnd()) {
    QString first;
    for (const QString& family : families) {
      if (QFontDatabase::hasFamily(family)) {
        first = family;
        break;
      }
    }
    found = installed.insert(families.front(), first);
  }
  if (!found->isEmpty()) font.setFamilies({*found});
  return font;
}

}  // namespace quill::gui
