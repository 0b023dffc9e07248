// The behaviour page: its control table, the deleter window's place, its
// waiting time and the user's protected names with their reasons.
#include "quillconf/behaviour_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "engine/code_text.h"
#include "engine/deletion_guard.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/interaction.h"
#include "platform/text_chars.h"
#include "quillconf/control_table.h"
#include "quillconf/list_rows.h"
#include "settings/protected_names.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace quill {

namespace {

using K = ControlKind;
using Control = BehaviourPage::Control;

// The page as the layout gives it: places in twips within the page. Rows that
// take the focus are in tab order. A value label ends where its unit begins.
constexpr ControlRow kRows[] = {
    {.id = Control::kPlaceHeading, .name = "Label1(1)", .kind = K::FramedLabel, .caption = "表示位置", .x = 120, .y = 120,
     .width = 780, .height = 240},
    {.id = Control::kLeftCaption, .name = "Label1(3)", .kind = K::Label, .caption = "ｳｲﾝﾄﾞｳ左端が画面左から", .x = 360,
     .y = 480},
    {.id = Control::kLeftValue, .name = "lbValue(0)", .kind = K::ValueLabel, .x = 2580, .y = 480, .width = 180,
     .height = 240, .accessibleName = "ｳｲﾝﾄﾞｳ左端が画面左から"},
    {.id = Control::kLeftUnit, .name = "Label1(6)", .kind = K::Label, .caption = "％", .x = 2760, .y = 480},
    {.id = Control::kLeftBar, .name = "scPersent(0)", .kind = K::ScrollBar, .x = 3120, .y = 480, .width = 4455,
     .height = 180, .accessibleName = "ｳｲﾝﾄﾞｳ左端が画面左から"},
    {.id = Control::kTopCaption, .name = "Label1(2)", .kind = K::Label, .caption = "ｳｲﾝﾄﾞｳ上端が画面上から", .x = 360,
     .y = 720},
    {.id = Control::kTopValue, .name = "lbValue(1)", .kind = K::ValueLabel, .x = 2490, .y = 720, .width = 270,
     .height = 240, .accessibleName = "ｳｲﾝﾄﾞｳ上端が画面上から"},
    {.id = Control::kTopUnit, .name = "Label1(7)", .kind = K::Label, .caption = "％", .x = 2760, .y = 720},
    {.id = Control::kTopBar, .name = "scPersent(1)", .kind = K::ScrollBar, .x = 3120, .y = 720, .width = 4455,
     .height = 180, .accessibleName = "ｳｲﾝﾄﾞｳ上端が画面上から"},
    {.id = Control::kWaitHeading, .name = "Label1(4)", .kind = K::FramedLabel, .caption = "処理待機", .x = 120, .y = 1080,
     .width = 780, .height = 240},
    {.id = Control::kWaitCaption, .name = "Label1(5)", .kind = K::Label, .caption = "起動から", .x = 360, .y = 1440},
    {.id = Control::kWaitValue, .name = "lbValue(2)", .kind = K::ValueLabel, .x = 2580, .y = 1440, .width = 180,
     .height = 240, .accessibleName = "処理待機"},
    {.id = Control::kWaitUnit, .name = "Label1(8)", .kind = K::Label, .caption = "秒", .x = 2760, .y = 1440},
    {.id = Control::kWaitBar, .name = "scPersent(2)", .kind = K::ScrollBar, .x = 3120, .y = 1440, .width = 4455,
     .height = 180, .accessibleName = "処理待機"},
    {.id = Control::kNamesHeading, .name = "Label1(11)", .kind = K::FramedLabel, .caption = "処理警戒ファイル名", .x = 120,
     .y = 1800, .width = 1575, .height = 240},
    {.id = Control::kNameList, .name = "lstNonFile", .kind = K::List, .x = 360, .y = 2160, .width = 1335,
     .height = 1260, .face = Face::FixedGothic, .points = 12, .accessibleName = "処理警戒ファイル名"},
    {.id = Control::kAddName, .name = "comAddNon", .kind = K::Button, .caption = "追加", .x = 1920, .y = 2280,
     .width = 1575, .height = 495},
    {.id = Control::kRemoveName, .name = "comDelNon", .kind = K::Button, .caption = "削除", .x = 3600, .y = 2280,
     .width = 1095, .height = 495, .enabled = false},
    {.id = Control::kReasonCaption, .name = "Label1(12)", .kind = K::Label, .caption = "拡張子の設定理由：（なくても構いません）",
     .x = 1920, .y = 2880},
    {.id = Control::kReasonBox, .name = "teExample", .kind = K::TextBox, .x = 1920, .y = 3120, .width = 4215,
     .height = 360, .face = Face::ProportionalGothic, .points = 12, .accessibleName = "拡張子の設定理由：（なくても構いません）"},
    {.id = Control::kBuiltInList, .name = "lstSysNon", .kind = K::ViewList, .x = 360, .y = 3480, .width = 1335,
     .height = 600, .face = Face::FixedGothic, .points = 9, .accessibleName = "既定の削除禁止ファイル名"},
    {.id = Control::kBuiltInNote, .name = "Label1(13)", .kind = K::WrappedLabel,
     .caption = "　設定したものの他に左のリストのものがQuillsweepにより、制限されます。フォルダのシステム削除禁止を解除しないと、"
                "これらのものは削除はできません。",
     .x = 1800, .y = 3600, .width = 4335, .height = 540},
    // Beside the layout, in the free space right of "削除": the deleter's two switches.
    {.id = Control::kUseTrash, .name = "chkUseTrash", .kind = K::CheckBox, .caption = "削除せずにごみ箱に移動する", .x = 4920,
     .y = 2340, .width = 2895, .height = 180},
    {.id = Control::kNotify, .name = "chkNotify", .kind = K::CheckBox, .caption = "処理後に通知を表示する", .x = 4920, .y = 2640,
     .width = 2895, .height = 180},
    {.id = Control::kWrite, .name = "comSetup", .kind = K::Button, .caption = "更新", .x = 6480, .y = 3240, .width = 1335,
     .height = 975},
};
static_assert(CoversEachControlOnce(kRows, Control::kControlCount), "one row for each control of the page");

// Each bar's setting and page step, in the order of Bar.
struct BarRow {
  const RangeSetting& setting;
  int pageStep;
  Control bar;
  Control value;
};
constexpr BarRow kBars[kBarCount] = {
    {kLeftSetting, 5, Control::kLeftBar, Control::kLeftValue},
    {kTopSetting, 5, Control::kTopBar, Control::kTopValue},
    {kWaitTimeSetting, 10, Control::kWaitBar, Control::kWaitValue},
};

// The deleter's switches, in the order of switches_.
struct SwitchRow {
  const SwitchSetting& setting;
  Control box;
};
constexpr SwitchRow kSwitches[] = {{kUseTrashSetting, Control::kUseTrash}, {kNotifySetting, Control::kNotify}};

}  // namespace

BehaviourPage::BehaviourPage(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  controls_ = BuildControls(this, kRows);
  for (int i = 0; i < kBarCount; ++i) {
    bars_[i] = Built<QScrollBar>(controls_, kBars[i].bar);
    bars_[i]->setRange(0, kBars[i].setting.maximum);
    bars_[i]->setSingleStep(1);
    bars_[i]->setPageStep(kBars[i].pageStep);
    barValues_[i] = Built<QLabel>(controls_, kBars[i].value);
    barValues_[i]->setText(QStringLiteral("0"));
  }
  nameList_ = Built<QListWidget>(controls_, kNameList);
  addNameButton_ = Built<QPushButton>(controls_, kAddName);
  removeNameButton_ = Built<QPushButton>(controls_, kRemoveName);
  reasonBox_ = Built<QLineEdit>(controls_, kReasonBox);
  builtInList_ = Built<QListWidget>(controls_, kBuiltInList);
  writeButton_ = Built<QPushButton>(controls_, kWrite);
  for (std::size_t i = 0; i < switches_.size(); ++i) switches_[i] = Built<QCheckBox>(controls_, kSwitches[i].box);
  Connect();
}

void BehaviourPage::Connect() {
  for (int i = 0; i < kBarCount; ++i) {
    const Bar bar = static_cast<Bar>(i);
    connect(bars_[i], &QScrollBar::valueChanged, this, [this, bar](int value) { ShowBarValue(bar, value, false); });
    // While the thumb is dragged the number follows it at once.
    connect(bars_[i], &QScrollBar::sliderMoved, this, [this, bar](int value) { ShowBarValue(bar, value, true); });
  }
  // A click makes a row current before it selects it, so the reason follows
  // the selection, which is complete when it changes.
  connect(nameList_, &QListWidget::itemSelectionChanged, this, &BehaviourPage::ShowReason);
  connect(addNameButton_, &QPushButton::clicked, this, &BehaviourPage::AddProtectedName);
  connect(removeNameButton_, &QPushButton::clicked, this, &BehaviourPage::RemoveProtectedName);
  connect(reasonBox_, &QLineEdit::textChanged, this, &BehaviourPage::StoreReason);
  connect(writeButton_, &QPushButton::clicked, this, &BehaviourPage::WriteBehaviour);
  for (QCheckBox* box : switches_) connect(box, &QCheckBox::toggled, this, [this] { writeButton_->setEnabled(true); });
}

std::vector<QWidget*> BehaviourPage::TabChain() const { return quill::TabChain(controls_); }

void BehaviourPage::Load() {
  for (int i = 0; i < kBarCount; ++i) {
    // The value the deleter uses, to the nearest whole step of the bar.
    bars_[i]->setValue(static_cast<int>(std::lround(ReadRangeSetting(ctx_.store, kBars[i].setting))));
    ShowBarValue(static_cast<Bar>(i), bars_[i]->value(), false);  // also when the value equals the bar's start value
  }
  {
    QSignalBlocker quiet(nameList_);
    nameList_->clear();
    reasons_.clear();
    for (const auto& [name, reason] : ReadProtectedNameReasons(ctx_.store)) {
      int at = InsertSorted(nameList_, name);
      reasons_.insert(reasons_.begin() + at, reason);
    }
  }
  builtInList_->clear();
  for (const std::string& pattern : BuildProtectedList({}, false, true)) InsertSorted(builtInList_, pattern);
  for (std::size_t i = 0; i < switches_.size(); ++i)
    switches_[i]->setChecked(ReadSwitch(ctx_.store, kSwitches[i].setting));
  // Setting the bars marked the page as changed; at start-up nothing is.
  writeButton_->setEnabled(false);
}

void BehaviourPage::ShowBarValue(Bar bar, int value, bool repaintNow) {
  QLabel* label = barValues_[static_cast<std::size_t>(bar)];
  label->setText(QString::number(value));
  if (repaintNow) label->repaint();
  writeButton_->setEnabled(true);
}

// The row of the selected name, or -1 when none is selected.
int BehaviourPage::SelectedName() const {
  const QList<QListWidgetItem*> selected = nameList_->selectedItems();
  return selected.isEmpty() ? -1 : nameList_->row(selected.front());
}

void BehaviourPage::ShowReason() {
  int row = SelectedName();
  if (row < 0 || static_cast<std::size_t>(row) >= reasons_.size()) return;
  // A text equal to the box's changes nothing, so the reason is not stored again.
  reasonBox_->setText(ShownText(reasons_[static_cast<std::size_t>(row)]));
  removeNameButton_->setEnabled(true);
}

void BehaviourPage::StoreReason() {
  int row = SelectedName();
  if (row < 0) return;
  std::string& reason = reasons_[static_cast<std::size_t>(row)];
  // The box shows the stored bytes as UTF-8; a text still equal to that keeps them.
  reason = Trim(reasonBox_->text() == ShownText(reason) ? reason : FromWidgetText(reasonBox_->text()));
  writeButton_->setEnabled(true);
}

void BehaviourPage::AddProtectedName() {
  std::string name = Trim(ctx_.ui.InputBox(Message(MessageId::EnterProtectedName), "*.*"));
  if (name.empty()) return;
  const std::string lowered = AsciiLower(name);
  for (int row = 0; row < nameList_->count(); ++row) {
    if (AsciiLower(RowBytes(nameList_, row)) == lowered) {
      SelectName(row);
      return;
    }
  }
  int at;
  {
    QSignalBlocker quiet(nameList_);
    at = InsertSorted(nameList_, name);
    reasons_.insert(reasons_.begin() + at, std::string());
  }
  SelectName(at);
  writeButton_->setEnabled(true);
}

void BehaviourPage::SelectName(int row) {
  {
    QSignalBlocker quiet(nameList_);
    nameList_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  }
  ShowReason();
}

void BehaviourPage::RemoveProtectedName() {
  int row = SelectedName();
  // Without a selected name the click does nothing, so no other name is removed.
  if (row < 0) return;
  if (!ctx_.ui.AskYesNo(Paragraphs({Message::Data(RowBytes(nameList_, row)), Message(MessageId::RemoveProtectedName)}))) {
    return;
  }
  {
    QSignalBlocker quiet(nameList_);
    reasons_.erase(reasons_.begin() + row);
    delete nameList_->takeItem(row);
    nameList_->setCurrentRow(-1);
    nameList_->clearSelection();
  }
  writeButton_->setEnabled(true);
  if (nameList_->count() == 0) removeNameButton_->setEnabled(false);
}

void BehaviourPage::WriteBehaviour() {
  try {
    for (int i = 0; i < kBarCount; ++i) WriteRangeSetting(ctx_.store, kBars[i].setting, bars_[i]->value());
    for (std::size_t i = 0; i < switches_.size(); ++i)
      WriteSwitch(ctx_.store, kSwitches[i].setting, switches_[i]->isChecked());
    SettingPairs names;
    for (int row = 0; row < nameList_->count(); ++row)
      names.emplace_back(RowBytes(nameList_, row), reasons_[static_cast<std::size_t>(row)]);
    WriteProtectedNames(ctx_.store, names);
  } catch (const std::exception& e) {
    // The write button stays on: the page is written whole on the next try.
    ctx_.ui.ShowMessage(Paragraphs({Message(MessageId::SettingsNotSaved), MessageOf(e)}));
    return;
  }
  writeButton_->setEnabled(false);
}

}  // namespace quill
