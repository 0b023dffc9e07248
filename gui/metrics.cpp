#include "gui/metrics.h"

#include <fontconfig/fontconfig.h>

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>

namespace quill::gui {

int TwipsToPixelsAt(int twips, double logicalDpi) {
  return static_cast<int>(std::lround(twips * logicalDpi / 1440.0));
}

int TwipsToPixels(int twips, const QWidget* widget) {
  QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
  double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return TwipsToPixelsAt(twips, dpi > 0 ? dpi : 96.0);
}

namespace {

// A "P" in the name marks the proportional face; the others are fixed pitch.
bool IsProportional(const QString& name) { return name.contains(QChar(0xFF30)) || name.contains(QLatin1Char('P')); }

// The faces' lists, with the last family as Qt names it and as fontconfig's alias.
// IPAPGothic is the proportional face of the IPA Gothic pair.
constexpr const char* kFamilies[2][3] = {{"IPAGothic", "Noto Sans CJK JP", "Monospace"},
                                         {"IPAPGothic", "Noto Sans CJK JP", "Sans Serif"}};
constexpr const char* kFontconfigAlias[2] = {"monospace", "sans-serif"};

// The family fontconfig matches for a face's list and Japanese text; empty when it matches none.
std::string MatchFace(int proportional) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return {};
  for (const char* family : {kFamilies[proportional][0], kFamilies[proportional][1], kFontconfigAlias[proportional]})
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string found;
  FcChar8* family = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
    found = reinterpret_cast<const char*>(family);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found;
}

// Both faces, matched once for the program, on a thread of its own where one can be had.
class FaceLookUp {
 public:
  void Begin() {
    std::call_once(begun_, [this] {
      try {
        worker_ = std::thread([this] { LookUp(); });
      } catch (const std::exception&) {
        // No room for a thread: the first font looks them up itself.
      }
    });
  }
  const std::string& Family(bool proportional) {
    Begin();
    std::call_once(found_, [this] {
      if (worker_.joinable()) {
        worker_.join();
      } else {
        LookUp();
      }
    });
    return families_[proportional ? 1 : 0];
  }
  ~FaceLookUp() {
    if (worker_.joinable()) worker_.join();
  }

 private:
  void LookUp() {
    if (!FcInit()) return;
    for (int face = 0; face < 2; ++face) families_[face] = MatchFace(face);
  }

  std::once_flag begun_, found_;
  std::thread worker_;
  std::array<std::string, 2> families_;
};

FaceLookUp& Faces() {
  static FaceLookUp faces;
  return faces;
}

}  // namespace

QFont JapaneseFont(const QString& name, int pointSize) {
  const bool proportional = IsProportional(name);
  QFont font;
  QStringList families;
  for (const char* family : kFamilies[proportional ? 1 : 0]) families << QString::fromLatin1(family);
  font.setFamilies(families);
  font.setStyleHint(proportional ? QFont::SansSerif : QFont::Monospace);
  font.setPointSize(pointSize);
  return font;
}

void BeginFaceLookUp() { Faces().Begin(); }

QFont InstalledJapaneseFont(const QString& name, int pointSize) {
  QFont font = JapaneseFont(name, pointSize);
  const std::string& found = Faces().Family(IsProportional(name));
  if (!found.empty()) font.setFamilies({QString::fromStdString(found)});
  return font;
}

}  // namespace quill::gui
