#pragma once
// A page of the editor is built from a table of its controls, one row each,
// written with the members' names: the control's id, its object name as the
// layout names it, kind, caption, place and size in twips, font. Captions are
// the Japanese texts, shown through the catalogues.
#include <QFont>
#include <span>
#include <vector>

class QWidget;

namespace quill {

enum class ControlKind {
  Label,          // sized by its caption when the row gives no size
  FramedLabel,    // a group heading with a border, its caption centred
  WrappedLabel,   // word-wrapped, grown downwards until its last line shows
  ValueLabel,     // right-aligned number; keeps its right edge, wide enough for three digits
  OptionButton,
  CheckBox,
  Button,
  DefaultButton,  // the window's default button (Enter)
  List,           // one row selected at a time
  MultiList,      // extended multi-selection
  ViewList,       // shows rows, selects none
  TextBox,
  ScrollBar,      // horizontal
};

enum class Face { Window, FixedGothic, ProportionalGothic, Terminal };

struct ControlRow {
  int id = 0;                       // the page's own enum value
  const char* name = nullptr;       // object name, as the layout names it: "chkOption(0)"
  ControlKind kind = ControlKind::Label;
  const char* caption = nullptr;    // Japanese source text; nullptr for none
  int x = 0, y = 0;                 // twips within the page
  int width = 0;         // 0 with height 0: sized by its caption
  int height = 0;
  Face face = Face::Window;
  double points = 0;     // 0: the window's size
  bool enabled = true;   // at start
  // What a screen reader says for a control without a caption of its own.
  const char* accessibleName = nullptr;
};

// One row for each id from 0 to count - 1: a page checks its table with it at
// compile time, so a control of its enum without a row, or two rows of one
// control, do not build.
constexpr bool CoversEachControlOnce(std::span<const ControlRow> rows, int count) {
  if (rows.size() != static_cast<std::size_t>(count)) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id < 0 || rows[i].id >= count) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (rows[j].id == rows[i].id) return false;
    }
  }
  return true;
}

// Creates every row's control on page; the result is indexed by the rows' ids
// (see CoversEachControlOnce).
std::vector<QWidget*> BuildControls(QWidget* page, std::span<const ControlRow> rows);

// The built control of a row, as the type its kind makes.
template <typename W>
W* Built(const std::vector<QWidget*>& built, int id) {
  return static_cast<W*>(built[static_cast<std::size_t>(id)]);
}

// The built controls that take the focus by Tab, in the order of their rows.
std::vector<QWidget*> TabChain(const std::vector<QWidget*>& built);

// The window's font (the proportional face at 9 pt) and the faces of the rows.
QFont FaceFont(Face face, double points);

int Px(int twips);

}  // namespace quill
