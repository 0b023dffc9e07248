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
    {Control::kPlaceHeading, "Label1(1)", K::FramedLabel, "表示位置", 120, 120, 780, 240},
    {Control::kLeftCaption, "Label1(3)", K::Label, "ｳｲﾝﾄﾞｳ左端が画面左から", 360, 480},
    {Control::kLeftValue, "lbValue(0)", K::ValueLabel, nullptr, 2580, 480, 180, 240, Face::Window, 0, true,
     "ｳｲﾝﾄﾞｳ左端が画面左から"},
    {Control::kLeftUnit, "Label1(6)", K::Label, "％", 2760, 480},
    {Control::kLeftBar, "scPersent(0)", K::ScrollBar, nullptr, 3120, 480, 4455, 180, Face::Window, 0, true,
     "ｳｲﾝﾄﾞｳ左端が画面左から"},
    {Control::kTopCaption, "Label1(2)", K::Label, "ｳｲﾝﾄﾞｳ上端が画面上から", 360, 720},
    {Control::kTopValue, "lbValue(1)", K::ValueLabel, nullptr, 2490, 720, 270, 240, Face::Window, 0, true,
     "ｳｲﾝﾄﾞｳ上端が画面上から"},
    {Control::kTopUnit, "Label1(7)", K::Label, "％", 2760, 720},
    {Control::kTopBar, "scPersent(1)", K::ScrollBar, nullptr, 3120, 720, 4455, 180, Face::Window, 0, true,
     "ｳｲﾝﾄﾞｳ上端が画面上から"},
    {Control::kWaitHeading, "Label1(4)", K::FramedLabel, "処理待機", 120, 1080, 780, 240},
    {Control::kWaitCaption, "Label1(5)", K::Label, "起動から", 360, 1440},
    {Control::kWaitValue, "lbValue(2)", K::ValueLabel, nullptr, 2580, 1440, 180, 240, Face::Window, 0, true,
     "処理待機"},
    {Control::kWaitUnit, "Label1(8)", K::Label, "秒", 2760, 1440},
    {Control::kWaitBar, "scPersent(2)", K::ScrollBar, nullptr, 3120, 1440, 4455, 180, Face::Window, 0, true,
     "処理待機"},
    {Control::kNamesHeading, "Label1(11)", K::FramedLabel, "処理警戒ファイル名", 120, 1800, 1575, 240},
    {Control::kNameList, "lstNonFile", K::List, nullptr, 360, 2160, 1335, 1260, Face::FixedGothic, 12, true,
     "処理警戒ファイル名"},
    {Control::kAddName, "comAddNon", K::Button, "追加", 1920, 2280, 1575, 495},
    {Control::kRemoveName, "comDelNon", K::Button, "削除", 3600, 2280, 1095, 495, Face::Window, 0, false},
    {Control::kReasonCaption, "Label1(12)", K::Label, "拡張子の設定理由：（なくても構いません）", 1920, 2880},
    {Control::kReasonBox, "teExample", K::TextBox, nullptr, 1920, 3120, 4215, 360, Face::ProportionalGothic, 12, true,
     "拡張子の設定理由：（なくても構いません）"},
    {Control::kBuiltInList, "lstSysNon", K::ViewList, nullptr, 360, 3480, 1335, 600, Face::FixedGothic, 9, true,
     "既定の削除禁止ファイル名"},
    {Control::kBuiltInNote, "Label1(13)", K::WrappedLabel,
     "　設定したものの他に左のリストのものがQuillsweepにより、制限されます。フォルダのシステム削除禁止を解除しないと、"
     "これらのものは削除はできません。",
     1800, 3600, 4335, 540},
    // Beside the layout, in the free space right of "削除": the deleter's two switches.
    {Control::kUseTrash, "chkUseTrash", K::CheckBox, "削除せずにごみ箱に移動する", 4920, 2340, 2895, 180},
    {Control::kNotify, "chkNotify", K::CheckBox, "処理後に通知を表示する", 4920, 2640, 2895, 180},
    {Control::kWrite, "comSetup", K::Button, "更新", 6480, 3240, 1335, 975},
};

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
    scPersent_[i] = Built<QScrollBar>(controls_, kBars[i].bar);
    scPersent_[i]->setRange(0, kBars[i].setting.maximum);
    scPersent_[i]->setSingleStep(1);
    scPersent_[i]->setPageStep(kBars[i].pageStep);
    lbValue_[i] = Built<QLabel>(controls_, kBars[i].value);
    lbValue_[i]->setText(QStringLiteral("0"));
  }
  lstNonFile_ = Built<QListWidget>(controls_, kNameList);
  comAddNon_ = Built<QPushButton>(controls_, kAddName);
  comDelNon_ = Built<QPushButton>(controls_, kRemoveName);
  teExample_ = Built<QLineEdit>(controls_, kReasonBox);
  lstSysNon_ = Built<QListWidget>(controls_, kBuiltInList);
  comSetup_ = Built<QPushButton>(controls_, kWrite);
  for (std::size_t i = 0; i < switches_.size(); ++i) switches_[i] = Built<QCheckBox>(controls_, kSwitches[i].box);
  Connect();
}

void BehaviourPage::Connect() {
  for (int i = 0; i < kBarCount; ++i) {
    const Bar bar = static_cast<Bar>(i);
    connect(scPersent_[i], &QScrollBar::valueChanged, this, [this, bar](int value) { ShowBarValue(bar, value, false); });
    // While the thumb is dragged the number follows it at once.
    connect(scPersent_[i], &QScrollBar::sliderMoved, this, [this, bar](int value) { ShowBarValue(bar, value, true); });
  }
  // A click makes a row current before it selects it, so the reason follows
  // the selection, which is complete when it changes.
  connect(lstNonFile_, &QListWidget::itemSelectionChanged, this, &BehaviourPage::ShowReason);
  connect(comAddNon_, &QPushButton::clicked, this, &BehaviourPage::AddProtectedName);
  connect(comDelNon_, &QPushButton::clicked, this, &BehaviourPage::RemoveProtectedName);
  connect(teExample_, &QLineEdit::textChanged, this, &BehaviourPage::StoreReason);
  connect(comSetup_, &QPushButton::clicked, this, &BehaviourPage::WriteBehaviour);
  for (QCheckBox* box : switches_) connect(box, &QCheckBox::toggled, this, [this] { comSetup_->setEnabled(true); });
}

std::vector<QWidget*> BehaviourPage::TabChain() const { return quill::TabChain(controls_); }

void BehaviourPage::Load() {
  for (int i = 0; i < kBarCount; ++i) {
    // The value the deleter uses, to the nearest whole step of the bar.
    scPersent_[i]->setValue(static_cast<int>(std::lround(ReadRangeSetting(ctx_.store, kBars[i].setting))));
    ShowBarValue(static_cast<Bar>(i), scPersent_[i]->value(), false);  // also when the value equals the bar's start value
  }
  {
    QSignalBlocker quiet(lstNonFile_);
    lstNonFile_->clear();
    lstNonText_.clear();
    for (const auto& [name, reason] : ReadProtectedNameReasons(ctx_.store)) {
      int at = InsertSorted(lstNonFile_, name);
      lstNonText_.insert(lstNonText_.begin() + at, reason);
    }
  }
  lstSysNon_->clear();
  for (const std::string& pattern : BuildProtectedList({}, false, true)) InsertSorted(lstSysNon_, pattern);
  for (std::size_t i = 0; i < switches_.size(); ++i)
    switches_[i]->setChecked(ReadSwitch(ctx_.store, kSwitches[i].setting));
  // Setting the bars marked the page as changed; at start-up nothing is.
  comSetup_->setEnabled(false);
}

void BehaviourPage::ShowBarValue(Bar bar, int value, bool repaintNow) {
  QLabel* label = lbValue_[static_cast<std::size_t>(bar)];
  label->setText(QString::number(value));
  if (repaintNow) label->repaint();
  comSetup_->setEnabled(true);
}

// The row of the selected name, or -1 when none is selected.
int BehaviourPage::SelectedName() const {
  const QList<QListWidgetItem*> selected = lstNonFile_->selectedItems();
  return selected.isEmpty() ? -1 : lstNonFile_->row(selected.front());
}

void BehaviourPage::ShowReason() {
  int row = SelectedName();
  if (row < 0 || static_cast<std::size_t>(row) >= lstNonText_.size()) return;
  // A text equal to the box's changes nothing, so the reason is not stored again.
  teExample_->setText(ShownText(lstNonText_[static_cast<std::size_t>(row)]));
  comDelNon_->setEnabled(true);
}

void BehaviourPage::StoreReason() {
  int row = SelectedName();
  if (row < 0) return;
  std::string& reason = lstNonText_[static_cast<std::size_t>(row)];
  // The box shows the stored bytes as UTF-8; a text still equal to that keeps them.
  reason = Trim(teExample_->text() == ShownText(reason) ? reason : FromWidgetText(teExample_->text()));
  comSetup_->setEnabled(true);
}

void BehaviourPage::AddProtectedName() {
  std::string name = Trim(ctx_.ui.InputBox(Message(MessageId::EnterProtectedName), "*.*"));
  if (name.empty()) return;
  const std::string lowered = AsciiLower(name);
  for (int row = 0; row < lstNonFile_->count(); ++row) {
    if (AsciiLower(RowBytes(lstNonFile_, row)) == lowered) {
      SelectName(row);
      return;
    }
  }
  int at;
  {
    QSignalBlocker quiet(lstNonFile_);
    at = InsertSorted(lstNonFile_, name);
    lstNonText_.insert(lstNonText_.begin() + at, std::string());
  }
  SelectName(at);
  comSetup_->setEnabled(true);
}

void BehaviourPage::SelectName(int row) {
  {
    QSignalBlocker quiet(lstNonFile_);
    lstNonFile_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  }
  ShowReason();
}

void BehaviourPage::RemoveProtectedName() {
  int row = SelectedName();
  // Without a selected name the click does nothing, so no other name is removed.
  if (row < 0) return;
  if (!ctx_.ui.AskYesNo(Paragraphs({Message::Data(RowBytes(lstNonFile_, row)), Message(MessageId::RemoveProtectedName)}))) {
    return;
  }
  {
    QSignalBlocker quiet(lstNonFile_);
    lstNonText_.erase(lstNonText_.begin() + row);
    delete lstNonFile_->takeItem(row);
    lstNonFile_->setCurrentRow(-1);
    lstNonFile_->clearSelection();
  }
  comSetup_->setEnabled(true);
  if (lstNonFile_->count() == 0) comDelNon_->setEnabled(false);
}

void BehaviourPage::WriteBehaviour() {
  try {
    for (int i = 0; i < kBarCount; ++i) WriteRangeSetting(ctx_.store, kBars[i].setting, scPersent_[i]->value());
    for (std::size_t i = 0; i < switches_.size(); ++i)
      WriteSwitch(ctx_.store, kSwitches[i].setting, switches_[i]->isChecked());
    SettingPairs names;
    for (int row = 0; row < lstNonFile_->count(); ++row)
      names.emplace_back(RowBytes(lstNonFile_, row), lstNonText_[static_cast<std::size_t>(row)]);
    WriteProtectedNames(ctx_.store, names);
  } catch (const std::exception& e) {
    // comSetup stays on: the page is written whole on the next try.
    ctx_.ui.ShowMessage(Paragraphs({Message(MessageId::SettingsNotSaved), MessageOf(e)}));
    return;
  }
  comSetup_->setEnabled(false);
}

}  // namespace quill
