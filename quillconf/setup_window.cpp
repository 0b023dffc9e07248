#include "quillconf/setup_window.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>

#include "engine/code_file.h"
#include "engine/first_seen.h"
#include "gui/metrics.h"
#include "gui/program_entry.h"
#include "platform/errors.h"
#include "platform/interaction.h"
#include "quillconf/list_rows.h"

namespace quill {

namespace {

int Px(int twips) { return gui::TwipsToPixels(twips); }

void Place(QWidget* w, int x, int y, int width, int height) {
  w->setGeometry(Px(x), Px(y), Px(width), Px(height));
}

// A label without a given size takes the size of its caption.
QLabel* AutoLabel(QWidget* parent, const char* name, const char* caption, int x, int y) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(QString::fromUtf8(name));
  label->move(Px(x), Px(y));
  label->adjustSize();
  return label;
}

QLabel* BorderLabel(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setFrameShape(QFrame::Box);
  label->setAlignment(Qt::AlignCenter);
  Place(label, x, y, w, h);
  return label;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setAutoDefault(false);
  Place(button, x, y, w, h);
  return button;
}

QFont FontAt(const char* name, double points) {
  QFont font = gui::JapaneseFont(QString::fromUtf8(name), static_cast<int>(points));
  font.setPointSizeF(points);
  return font;
}

}  // namespace

SetupWindow::SetupWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  BuildWindow();
}

SetupWindow::~SetupWindow() = default;

void SetupWindow::BuildWindow() {
  setObjectName(QStringLiteral("fSetup"));
  setWindowTitle(QStringLiteral("Custom Quillsweep"));
  // Fixed dialog border: a close button only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(FontAt("ＭＳ Ｐゴシック", 9));
  setFixedSize(Px(8055), Px(4815));

  opType_[0] = new QRadioButton(QString::fromUtf8("フォルダ設定"), this);
  opType_[0]->setObjectName(QStringLiteral("opType(0)"));
  Place(opType_[0], 120, 75, 1455, 180);
  opType_[1] = new QRadioButton(QString::fromUtf8("動作設定"), this);
  opType_[1]->setObjectName(QStringLiteral("opType(1)"));
  Place(opType_[1], 1680, 75, 1455, 180);
  opType_[0]->setChecked(true);

  // The separator: one pixel in the text colour, as a drawn line.
  auto* line = new QWidget(this);
  line->setObjectName(QStringLiteral("Line2"));
  line->setAutoFillBackground(true);
  line->setBackgroundRole(QPalette::WindowText);
  line->setGeometry(0, Px(360), Px(8040), 1);

  for (int i = 0; i < 2; ++i) {
    picFrame_[i] = new QWidget(this);
    picFrame_[i]->setObjectName(QStringLiteral("picFrame(%1)").arg(i));
    picFrame_[i]->setAutoFillBackground(true);
    Place(picFrame_[i], 120, 480, 7815, 4215);
  }
  BuildFolderPage(picFrame_[0]);
  BuildBehaviourPage(picFrame_[1]);
  SetTabOrder();
  ShowPage(0);

  connect(opType_[0], &QRadioButton::clicked, this, [this] { ShowPage(0); });
  connect(opType_[1], &QRadioButton::clicked, this, [this] { ShowPage(1); });
}

void SetupWindow::BuildFolderPage(QWidget* page) {
  AutoLabel(page, "Label1(0)", "設定するフォルダ：", 120, 120);
  const char* captions[4] = {"ｻﾌﾞﾌｫﾙﾀﾞにあるﾌｧｲﾙも対象にする", "ｻﾌﾞﾌｫﾙﾀﾞ自体を削除する",
                             "ユーザー設定の拡張子制限解除", "システム既定の拡張子制限解除"};
  const int places[4][4] = {{1680, 0, 3135, 180}, {4920, 0, 2895, 180}, {1680, 240, 3135, 180},
                            {4920, 240, 2895, 180}};
  for (int i = 0; i < 4; ++i) {
    chkOption_[i] = new QCheckBox(QString::fromUtf8(captions[i]), page);
    chkOption_[i]->setObjectName(QStringLiteral("chkOption(%1)").arg(i));
    Place(chkOption_[i], places[i][0], places[i][1], places[i][2], places[i][3]);
    connect(chkOption_[i], &QCheckBox::toggled, this, [this, i] { OnOptionChanged(i); });
  }

  lstFolder_ = new QListWidget(page);
  lstFolder_->setObjectName(QStringLiteral("lstFolder"));
  lstFolder_->setFont(FontAt("ＭＳ ゴシック", 9.75));
  Place(lstFolder_, 0, 480, 6855, 1230);
  lstFolder_->setEnabled(false);
  connect(lstFolder_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) ShowSelectedFolder();
  });

  comAdd_ = Button(page, "comAdd", "追加", 6960, 480, 855, 735);
  comDel_ = Button(page, "comDel", "削除", 6960, 1320, 855, 385);
  comDel_->setEnabled(false);
  connect(comAdd_, &QPushButton::clicked, this, &SetupWindow::AddFolder);
  connect(comDel_, &QPushButton::clicked, this, &SetupWindow::RemoveFolder);

  AutoLabel(page, "Label1(9)", "プログラムコード：", 120, 1800);
  comCopy_ = Button(page, "comCopy", "ｺﾋﾟｰ", 1560, 1785, 1095, 240);
  comPeast_ = Button(page, "comPeast", "ﾍﾟｰｽﾄ", 2760, 1785, 1095, 240);
  connect(comCopy_, &QPushButton::clicked, this, &SetupWindow::CopyRows);
  connect(comPeast_, &QPushButton::clicked, this, &SetupWindow::PasteRows);

  lstCode_ = new QListWidget(page);
  lstCode_->setObjectName(QStringLiteral("lstCode"));
  lstCode_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstCode_->setFont(FontAt("Terminal", 13.5));
  Place(lstCode_, 0, 2040, 3855, 1680);
  connect(lstCode_, &QListWidget::itemSelectionChanged, this, &SetupWindow::ApplySelectionRule);

  AutoLabel(page, "Label1(10)", "削除該当ファイル：", 3960, 1800);
  lstFiles_ = new QListWidget(page);
  lstFiles_->setObjectName(QStringLiteral("lstFiles"));
  // Equal row heights keep a list of 100,000 rows quick to fill and draw.
  lstFiles_->setUniformItemSizes(true);
  lstFiles_->setLayoutMode(QListView::Batched);
  Place(lstFiles_, 3960, 2040, 3855, 1680);

  comAddCode_ = Button(page, "comAddCode", "追加", 0, 3840, 1335, 375);
  comAddCode_->setDefault(true);
  comAddCode_->setEnabled(false);
  comRetake_ = Button(page, "comRetake", "変更", 1440, 3840, 1215, 375);
  comRetake_->setEnabled(false);
  comRemove_ = Button(page, "comRemove", "削除", 2760, 3840, 855, 375);
  comRemove_->setEnabled(false);
  comSave_ = Button(page, "comSave", "保存", 3840, 3840, 1215, 375);
  comCancel_ = Button(page, "comCancel", "ｷｬﾝｾﾙ", 5160, 3840, 1095, 375);
  comCancel_->setEnabled(false);
  comView_ = Button(page, "comView", "参照", 6360, 3840, 855, 375);
  comCount_ = Button(page, "comCount", "個数", 7290, 3840, 520, 375);
  connect(comAddCode_, &QPushButton::clicked, this, &SetupWindow::InsertRow);
  connect(comRetake_, &QPushButton::clicked, this, &SetupWindow::RewriteRow);
  connect(comRemove_, &QPushButton::clicked, this, &SetupWindow::RemoveRows);
  connect(comSave_, &QPushButton::clicked, this, &SetupWindow::SaveFolder);
  connect(comCancel_, &QPushButton::clicked, this, &SetupWindow::RestoreRows);
  connect(comView_, &QPushButton::clicked, this, &SetupWindow::Preview);
  connect(comCount_, &QPushButton::clicked, this, &SetupWindow::CountRows);
}

void SetupWindow::BuildBehaviourPage(QWidget* page) {
  BorderLabel(page, "Label1(1)", "表示位置", 120, 120, 780, 240);
  AutoLabel(page, "Label1(3)", "ｳｲﾝﾄﾞｳ左端が画面左から", 360, 480);
  AutoLabel(page, "Label1(6)", "％", 2760, 480);
  AutoLabel(page, "Label1(2)", "ｳｲﾝﾄﾞｳ上端が画面上から", 360, 720);
  AutoLabel(page, "Label1(7)", "％", 2760, 720);
  BorderLabel(page, "Label1(4)", "処理待機", 120, 1080, 780, 240);
  AutoLabel(page, "Label1(5)", "起動から", 360, 1440);
  AutoLabel(page, "Label1(8)", "秒", 2760, 1440);

  // Right-aligned values end where their unit label begins.
  const int valueX[3] = {2580, 2490, 2580};
  const int rowY[3] = {480, 720, 1440};
  const int maximum[3] = {100, 100, 120};
  const int page_step[3] = {5, 5, 10};
  for (int i = 0; i < 3; ++i) {
    lbValue_[i] = new QLabel(QStringLiteral("0"), page);
    lbValue_[i]->setObjectName(QStringLiteral("lbValue(%1)").arg(i));
    lbValue_[i]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Wide enough for three digits, which the narrow place would cut off on the left.
    const int width = std::max(Px(2760 - valueX[i]), lbValue_[i]->fontMetrics().horizontalAdvance(QStringLiteral("000")));
    lbValue_[i]->setGeometry(Px(2760) - width, Px(rowY[i]), width, Px(240));
    scPersent_[i] = new QScrollBar(Qt::Horizontal, page);
    scPersent_[i]->setObjectName(QStringLiteral("scPersent(%1)").arg(i));
    scPersent_[i]->setRange(0, maximum[i]);
    scPersent_[i]->setSingleStep(1);
    scPersent_[i]->setPageStep(page_step[i]);
    Place(scPersent_[i], 3120, rowY[i], 4455, 180);
    connect(scPersent_[i], &QScrollBar::valueChanged, this, [this, i](int value) { ShowBarValue(i, value, false); });
    // While the thumb is dragged the number follows it at once.
    connect(scPersent_[i], &QScrollBar::sliderMoved, this, [this, i](int value) { ShowBarValue(i, value, true); });
  }

  BorderLabel(page, "Label1(11)", "処理警戒ファイル名", 120, 1800, 1575, 240);
  lstNonFile_ = new QListWidget(page);
  lstNonFile_->setObjectName(QStringLiteral("lstNonFile"));
  lstNonFile_->setFont(FontAt("ＭＳ ゴシック", 12));
  Place(lstNonFile_, 360, 2160, 1335, 1260);
  // A click makes a row current before it selects it, so the reason follows
  // the selection, which is complete when it changes.
  connect(lstNonFile_, &QListWidget::itemSelectionChanged, this, &SetupWindow::ShowReason);

  comAddNon_ = Button(page, "comAddNon", "追加", 1920, 2280, 1575, 495);
  comDelNon_ = Button(page, "comDelNon", "削除", 3600, 2280, 1095, 495);
  comDelNon_->setEnabled(false);
  connect(comAddNon_, &QPushButton::clicked, this, &SetupWindow::AddProtectedName);
  connect(comDelNon_, &QPushButton::clicked, this, &SetupWindow::RemoveProtectedName);

  AutoLabel(page, "Label1(12)", "拡張子の設定理由：（なくても構いません）", 1920, 2880);
  teExample_ = new QLineEdit(page);
  teExample_->setObjectName(QStringLiteral("teExample"));
  teExample_->setFont(FontAt("ＭＳ Ｐゴシック", 12));
  Place(teExample_, 1920, 3120, 4215, 360);
  connect(teExample_, &QLineEdit::textChanged, this, &SetupWindow::StoreReason);

  lstSysNon_ = new QListWidget(page);
  lstSysNon_->setObjectName(QStringLiteral("lstSysNon"));
  lstSysNon_->setFont(FontAt("ＭＳ ゴシック", 9));
  lstSysNon_->setSelectionMode(QAbstractItemView::NoSelection);
  Place(lstSysNon_, 360, 3480, 1335, 600);

  auto* note = new QLabel(QString::fromUtf8("　設定したものの他に左のリストのものがQuillsweepにより、制限されます。"
                                            "フォルダのシステム削除禁止を解除しないと、これらのものは削除はできません。"),
                          page);
  note->setObjectName(QStringLiteral("Label1(13)"));
  note->setWordWrap(true);
  note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Place(note, 1800, 3600, 4335, 540);
  // The substitute fonts run taller than the originals: let the last line show.
  note->resize(note->width(), std::max(note->height(), note->heightForWidth(note->width())));

  comSetup_ = Button(page, "comSetup", "更新", 6480, 3240, 1335, 975);
  connect(comSetup_, &QPushButton::clicked, this, &SetupWindow::WriteBehaviour);
}

void SetupWindow::SetTabOrder() {
  QWidget* order[] = {opType_[0], opType_[1],   chkOption_[0], chkOption_[1], chkOption_[2], chkOption_[3],
                      lstFolder_, comAdd_,      comDel_,       comCopy_,      comPeast_,     lstCode_,
                      lstFiles_,  comAddCode_,  comRetake_,    comRemove_,    comSave_,      comCancel_,
                      comView_,   comCount_,    scPersent_[0], scPersent_[1], scPersent_[2], lstNonFile_,
                      comAddNon_, comDelNon_,   teExample_,    lstSysNon_,    comSetup_};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

bool SetupWindow::Start() {
  try {
    if (!gui::RunStartup(ctx_)) return false;
    FillFromSettings();
  } catch (const std::exception& e) {
    // A store or file that fails while starting (a damaged Code.lst met by the
    // upgrade, say) ends the program with its text before any window shows.
    ctx_.ui.ShowMessage(e.what());
    return false;
  }
  return true;
}

void SetupWindow::FillFromSettings() {
  LoadBehaviour();
  comSetup_->setEnabled(false);
  std::vector<std::string> folders;
  try {
    folders = ReadFolderList(ctx_.programDirectory);
  } catch (const QuillError& e) {
    // A damaged code file still opens the editor; the user sees why no folder is listed.
    ctx_.ui.ShowMessage(std::string("Code.lst を読めませんでした。\r\n\r\n") + e.what());
  }
  {
    QSignalBlocker quiet(lstFolder_);
    for (const std::string& folder : folders) InsertSorted(lstFolder_, folder);
  }
  lstFolder_->setEnabled(true);
  if (lstFolder_->count() > 0) {
    lstFolder_->setCurrentRow(0);
  } else {
    SetFolderControlsEnabled(false);
  }
}

void SetupWindow::ShowPage(int index) {
  picFrame_[index]->raise();
  picFrame_[index]->show();
  // The covered page leaves the tab chain, as a user would expect.
  picFrame_[1 - index]->hide();
  opType_[index]->setChecked(true);
}

void SetupWindow::keyPressEvent(QKeyEvent* event) {
  // The window has no cancel button: Escape must not close it.
  if (event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace quill
