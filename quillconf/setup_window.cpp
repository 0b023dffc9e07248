#include "quillconf/setup_window.h"

#include <QKeyEvent>
#include <QRadioButton>
#include <vector>

#include "gui/program_entry.h"
#include "gui/translation.h"
#include "gui/window_system.h"
#include "platform/errors.h"
#include "platform/interaction.h"
#include "quillconf/behaviour_page.h"
#include "quillconf/control_table.h"
#include "quillconf/folder_page.h"

namespace quill {

namespace {

constexpr int Index(SetupPage page) { return static_cast<int>(page); }

// The window's own controls, one option button per page, with the page's
// index as id; the pages' controls are in their own tables.
constexpr ControlRow kRows[] = {
    {.id = Index(SetupPage::Folders), .name = "opType(0)", .kind = ControlKind::OptionButton, .caption = "フォルダ設定",
     .x = 120, .y = 75, .width = 1455, .height = 180},
    {.id = Index(SetupPage::Behaviour), .name = "opType(1)", .kind = ControlKind::OptionButton, .caption = "動作設定",
     .x = 1680, .y = 75, .width = 1455, .height = 180},
};
constexpr SetupPage kPages[] = {SetupPage::Folders, SetupPage::Behaviour};
static_assert(CoversEachControlOnce(kRows, std::size(kPages)), "one option button for each page");

// Both pages share one place.
constexpr int kPageX = 120, kPageY = 480, kPageWidth = 7815, kPageHeight = 4215;

}  // namespace

SetupWindow::SetupWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("fSetup"));
  setWindowTitle(gui::Tr("Custom Quillsweep"));
  // Fixed dialog border: a close button only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFont(FaceFont(Face::Window, 9));
  // Minimum and maximum size are the layout's size; no maximise button.
  setFixedSize(Px(8055), Px(4815));
  gui::KeepFixedFrame(*this, gui::FrameButtons::CloseOnly);

  const std::vector<QWidget*> controls = BuildControls(this, kRows);
  for (SetupPage page : kPages) {
    pageButtons_[Index(page)] = Built<QRadioButton>(controls, Index(page));
    connect(pageButtons_[Index(page)], &QRadioButton::clicked, this, [this, page] { ShowPage(page); });
  }

  // The separator: one pixel in the text colour, as a drawn line.
  auto* line = new QWidget(this);
  line->setObjectName(QStringLiteral("Line2"));
  line->setAutoFillBackground(true);
  line->setBackgroundRole(QPalette::WindowText);
  line->setGeometry(0, Px(360), Px(8040), 1);

  folderPage_ = new FolderPage(ctx_, this);
  behaviourPage_ = new BehaviourPage(ctx_, this);
  for (SetupPage page : kPages) {
    QWidget* w = PageWidget(page);
    w->setObjectName(QStringLiteral("picFrame(%1)").arg(Index(page)));
    w->setAutoFillBackground(true);
    w->setGeometry(Px(kPageX), Px(kPageY), Px(kPageWidth), Px(kPageHeight));
  }
  SetTabOrder();
  ShowPage(SetupPage::Folders);
}

SetupWindow::~SetupWindow() = default;

QWidget* SetupWindow::PageWidget(SetupPage page) const {
  return page == SetupPage::Folders ? static_cast<QWidget*>(folderPage_) : static_cast<QWidget*>(behaviourPage_);
}

void SetupWindow::SetTabOrder() {
  std::vector<QWidget*> order(pageButtons_.begin(), pageButtons_.end());
  for (QWidget* w : folderPage_->TabChain()) order.push_back(w);
  for (QWidget* w : behaviourPage_->TabChain()) order.push_back(w);
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

bool SetupWindow::Start() {
  try {
    if (!gui::RunStartup(ctx_)) return false;
    FillFromSettings();
  } catch (const std::exception& e) {
    // A store or file that fails while starting (a damaged Code.lst met by the
    // upgrade, say) ends the program with its text before any window shows.
    ctx_.ui.ShowMessage(MessageOf(e));
    return false;
  }
  return true;
}

void SetupWindow::FillFromSettings() {
  behaviourPage_->Load();
  folderPage_->Fill();
}

void SetupWindow::ShowPage(SetupPage page) {
  const SetupPage other = page == SetupPage::Folders ? SetupPage::Behaviour : SetupPage::Folders;
  PageWidget(page)->raise();
  PageWidget(page)->show();
  // The covered page leaves the tab chain, as a user would expect.
  PageWidget(other)->hide();
  pageButtons_[Index(page)]->setChecked(true);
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
