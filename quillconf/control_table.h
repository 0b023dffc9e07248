#pragma once
// A page of the editor is built from a table of its controls, one row each,
// as the layout names them: name, kind, caption, place and size in twips,
// font. Captions are the Japanese texts, shown through the catalogues.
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
  int id;                // the page's own enum value
  const char* name;      // object name, as the layout names it: "chkOption(0)"
  ControlKind kind;
  const char* caption;   // Japanese source text; nullptr for none
  int x, y;              // twips within the page
  int width = 0;         // 0 with height 0: sized by its caption
  int height = 0;
  Face face = Face::Window;
  double points = 0;     // 0: the window's size
  bool enabled = true;   // at start
  // What a screen reader says for a control without a caption of its own.
  const char* accessibleName = nullptr;
};

// Creates every row's control on page; the result is indexed by the rows' ids,
// which must run from 0 to the number of rows less one.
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
