#pragma once
// Layout units and fonts of the windows: places and sizes are kept in twips
// and converted for the screen; the named Japanese fonts map to installed ones.
#include <QFont>
#include <QString>

class QWidget;

namespace quill::gui {

// 15 twips to a pixel at 96 dpi, scaled by the logical dpi of the widget's
// screen (the primary screen when widget is null).
int TwipsToPixels(int twips, const QWidget* widget = nullptr);
// The same for a given dpi, rounded to the nearest pixel.
int TwipsToPixelsAt(int twips, double logicalDpi);

// "ＭＳ ゴシック" (fixed pitch) and "ＭＳ Ｐゴシック" (proportional) and any
// other name: IPAGothic, then Noto Sans CJK JP, then the default monospace
// (fixed-pitch names) or sans. The point size is kept.
QFont JapaneseFont(const QString& name, int pointSize);
// The same font with only the first of its families that is installed, found
// once per list for the whole program (the list as it is when none is): a
// font of one family is matched once, while Qt looks up the fallbacks of
// every further family for each font and script.
QFont InstalledJapaneseFont(const QString& name, int pointSize);

}  // namespace quill::gui
