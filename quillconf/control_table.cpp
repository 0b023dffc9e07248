#include "quillconf/control_table.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <algorithm>

#include "gui/metrics.h"
#include "gui/translation.h"

namespace quill {

namespace {

// The platform's style with two changes for the layout's small controls: a
// tick box or option circle never grows taller than its control (180 twips
// are 12 pixels, less than the style's indicator), and a scroll bar shows
// when it has the keyboard focus.
class ControlStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    const bool indicator = metric == PM_IndicatorWidth || metric == PM_IndicatorHeight ||
                           metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight;
    return indicator && widget ? std::min(size, widget->height()) : size;
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ScrollBar || !(option->state & State_HasFocus)) return;
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(*option);
    drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
  }
};

// Qt's scroll bars read the arrow keys inverted (Left adds); a bar that
// shows a number grows to the right, so Right adds and Left takes away.
class ValueBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) {
      const bool forward = (event->key() == Qt::Key_Right) != isRightToLeft();
      triggerAction(forward ? SliderSingleStepAdd : SliderSingleStepSub);
      return;
    }
    QScrollBar::keyPressEvent(event);
  }
};

QStyle* SmallControlStyle() {
  static QPointer<ControlStyle> style;
  if (!style) {
    style = new ControlStyle;
    style->setParent(qApp);  // lives as long as the application
  }
  return style;
}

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
    case ControlKind::ScrollBar: {
      auto* bar = new ValueBar(Qt::Horizontal, page);
      // Reached by Tab like every other control; the arrow keys then move it.
      bar->setFocusPolicy(Qt::StrongFocus);
      return bar;
    }
  }
  return nullptr;
}

// A caption narrows itself (then shrinks) until it keeps this much air on
// each side of its button: a translation may be longer than the layout's
// caption, and the layout's sizes are kept.
constexpr int kCaptionAir = 4;
constexpr int kNarrowestStretch = QFont::Condensed;
constexpr double kSmallestPoints = 7;

void FitCaption(QPushButton* button) {
  const int room = button->width() - 2 * kCaptionAir;
  QFont font = button->font();
  auto fits = [&] { return QFontMetrics(font).horizontalAdvance(button->text()) <= room; };
  if (fits()) return;
  for (int stretch = QFont::Unstretched - 1; stretch >= kNarrowestStretch && !fits(); --stretch) font.setStretch(stretch);
  while (!fits() && font.pointSizeF() - 0.5 >= kSmallestPoints) font.setPointSizeF(font.pointSizeF() - 0.5);
  button->setFont(font);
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
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    FitCaption(button);
  } else if (row.kind == ControlKind::FramedLabel) {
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
  QFont font = gui::InstalledJapaneseFont(QString::fromUtf8(kNames[static_cast<int>(face)]), static_cast<int>(points));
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
    if (row.kind == ControlKind::CheckBox || row.kind == ControlKind::OptionButton ||
        row.kind == ControlKind::ScrollBar) {
      w->setStyle(SmallControlStyle());
    }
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
