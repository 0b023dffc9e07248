#include "quillconf/control_table.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>

#include "gui/metrics.h"
#include "gui/translation.h"

namespace quill {

namespace {

QString Caption(const ControlRow& row) { return row.caption ? gui::Tr(row.caption) : QString(); }

QWidget* Make(QWidget* page, const ControlRow& row) {
  switch (row.kind) {
    case ControlKind::Label:
    case ControlKind::FramedLabel:
    case ControlKind::WrappedLabel:
    case ControlKind::ValueLabel:
      return new QLabel(Caption(row), page);
    case ControlKind::OptionButton:
      return new QRadioButton(Caption(row), page);
    case ControlKind::CheckBox:
      return new QCheckBox(Caption(row), page);
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
      auto* button = new QPushButton(Caption(row), page);
      button->setAutoDefault(false);
      button->setDefault(row.kind == ControlKind::DefaultButton);
      return button;
    }
    case ControlKind::List:
    case ControlKind::MultiList:
    case ControlKind::ViewList: {
      auto* list = new QListWidget(page);
      if (row.kind == ControlKind::MultiList) list->setSelectionMode(QAbstractItemView::ExtendedSelection);
      if (row.kind == ControlKind::ViewList) list->setSelectionMode(QAbstractItemView::NoSelection);
      return list;
    }
    case ControlKind::TextBox:
      return new QLineEdit(page);
    case ControlKind::ScrollBar:
      return new QScrollBar(Qt::Horizontal, page);
  }
  return nullptr;
}

void Place(QWidget* w, const ControlRow& row) {
  auto* label = qobject_cast<QLabel*>(w);
  if (row.kind == ControlKind::ValueLabel) {
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // A narrow place would cut a three-digit value off on the left.
    const int right = Px(row.x + row.width);
    const int width = std::max(Px(row.width), label->fontMetrics().horizontalAdvance(QStringLiteral("000")));
    label->setGeometry(right - width, Px(row.y), width, Px(row.height));
    return;
  }
  if (row.width == 0 && row.height == 0) {
    w->move(Px(row.x), Px(row.y));
    w->adjustSize();
    return;
  }
  w->setGeometry(Px(row.x), Px(row.y), Px(row.width), Px(row.height));
  if (row.kind == ControlKind::FramedLabel) {
    label->setFrameShape(QFrame::Box);
    label->setAlignment(Qt::AlignCenter);
  } else if (row.kind == ControlKind::WrappedLabel) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The substitute fonts run taller than the originals: let the last line show.
    label->resize(label->width(), std::max(label->height(), label->heightForWidth(label->width())));
  }
}

}  // namespace

int Px(int twips) { return gui::TwipsToPixels(twips); }

QFont FaceFont(Face face, double points) {
  static const char* const kNames[] = {"ＭＳ Ｐゴシック", "ＭＳ ゴシック", "ＭＳ Ｐゴシック", "Terminal"};
  if (points == 0) points = 9;
  QFont font = gui::JapaneseFont(QString::fromUtf8(kNames[static_cast<int>(face)]), static_cast<int>(points));
  font.setPointSizeF(points);
  return font;
}

std::vector<QWidget*> BuildControls(QWidget* page, std::span<const ControlRow> rows) {
  std::vector<QWidget*> built(rows.size(), nullptr);
  for (const ControlRow& row : rows) {
    QWidget* w = Make(page, row);
    w->setObjectName(QString::fromUtf8(row.name));
    if (row.face != Face::Window || row.points != 0) w->setFont(FaceFont(row.face, row.points));
    Place(w, row);
    w->setEnabled(row.enabled);
    w->setAccessibleName(row.accessibleName ? gui::Tr(row.accessibleName) : Caption(row));
    built.at(static_cast<std::size_t>(row.id)) = w;
  }
  return built;
}

std::vector<QWidget*> TabChain(const std::vector<QWidget*>& built) {
  std::vector<QWidget*> chain;
  for (QWidget* w : built) {
    if (w->focusPolicy() & Qt::TabFocus) chain.push_back(w);
  }
  return chain;
}

}  // namespace quill
