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
// The same font with the one family that fontconfig matches for its list
// (and Japanese text), matched once per list for the whole program: a font
// of one family is found at once, while Qt looks up the fallbacks of every
// further family for each font and script. Glyphs the face lacks still fall
// back. Waits for BeginFaceLookUp's thread.
QFont InstalledJapaneseFont(const QString& name, int pointSize);

// Starts fontconfig and matches both faces' lists on a thread of its own, so
// that fontconfig reads its configuration while the program starts Qt. A
// program calls it once, before the application exists; without the call
// the first font does it all.
void BeginFaceLookUp();

}  // namespace quill::gui
