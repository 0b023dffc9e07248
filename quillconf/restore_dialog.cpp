/*
 * Asks about and then carries out a restore of the files one run moved to the trash. The
 * constructor builds the widgets and ends with a dry run whose report fills the table and decides
 * whether the restore button stays on offer. A click on that button makes the same call again
 * without setting the dry-run flag, and the new report replaces the old rows. Both passes build
 * their own trash object and choice from the stored directory, day and run number, so no report is
 * kept between them.
 */
#include "quillconf/restore_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/translation.h"
#include "platform/errors.h"
#include "platform/shown_text.h"
#include "platform/trash.h"
#include "run/run_restore.h"

namespace quill {

namespace {

QString Shown(const std::string& path) { return QString::fromStdString(ShowText(path, TextForm::Line)); }

}  // namespace

RestoreDialog::RestoreDialog(std::string programDirectory, double dayOle, std::size_t run, QWidget* parent)
    : QDialog(parent), programDirectory_(std::move(programDirectory)), dayOle_(dayOle), run_(run) {
  setObjectName(QStringLiteral("restoreDialog"));
  setWindowTitle(gui::Tr("ごみ箱から元に戻す"));
  auto* layout = new QVBoxLayout(this);
  question_ = new QLabel(this);
  question_->setObjectName(QStringLiteral("restoreQuestion"));
  question_->setWordWrap(true);
  // Without this the label would guess the format, and a message that happens to look like markup
  // would be rendered instead of shown as written.
  question_->setTextFormat(Qt::PlainText);
  layout->addWidget(question_);
  files_ = new QTableWidget(0, 2, this);
  files_->setObjectName(QStringLiteral("restoreFiles"));
  files_->setHorizontalHeaderLabels({gui::Tr("ファイル"), gui::Tr("どうなるか")});
  files_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  files_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Cutting the middle keeps both the start of a path and its file name readable; the tooltip
  // holds the whole text.
  files_->setTextElideMode(Qt::ElideMiddle);
  files_->setWordWrap(false);
  files_->verticalHeader()->hide();
  files_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  files_->horizontalHeader()->setStretchLastSection(true);
  files_->setAccessibleName(gui::Tr("元に戻すファイル"));
  layout->addWidget(files_, 1);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  restore_ = buttons_->addButton(gui::Tr("元に戻す"), QDialogButtonBox::AcceptRole);
  restore_->setObjectName(QStringLiteral("restoreConfirm"));
  layout->addWidget(buttons_);
  // Nothing is connected to the box's accepted signal, so the click leaves the dialog open to show
  // the outcome.
  connect(restore_, &QPushButton::clicked, this, [this] { Restore(); });
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Must come before the preview, which sizes the path column from the dialog's width.
  resize(760, 380);
  Preview();
}

void RestoreDialog::Show(const RestoreReport& report, bool planned) {
  // Dropping all rows also deletes their items, so a second call starts from an empty table.
  files_->setRowCount(0);
  for (const RestoreItem& item : report.items) {
    const int row = files_->rowCount();
    files_->insertRow(row);
    auto* path = new QTableWidgetItem(Shown(item.Path()));
    path->setToolTip(path->text());
    files_->setItem(row, 0, path);
    // In a planned report, restored means the file would be put back; the flag picks the wording,
    // and only kept files carry a reason.
    const Message what = item.restored ? Message(planned ? MessageId::RestoreWouldPutBack : MessageId::FileRestored)
                                       : Message(planned ? MessageId::RestoreWouldKeep : MessageId::RestoreKept, item.reason);
    auto* cell = new QTableWidgetItem(gui::Tr(what));
    cell->setToolTip(cell->text());
    if (!item.restored) cell->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    files_->setItem(row, 1, cell);
  }
  files_->resizeColumnToContents(0);
  // The path column gets at most three fifths of the dialog: at a width of 760 that is 456 pixels,
  // leaving the rest to the stretched outcome column.
  files_->setColumnWidth(0, std::min(files_->columnWidth(0), width() * 3 / 5));
}

void RestoreDialog::Preview() {
  Trash trash = Trash::ForCurrentUser();
  trash.LookOnly();
  RestoreChoice choice;
  choice.run = run_;
  choice.dryRun = true;
  try {
    const RestoreReport report = RestoreFromLog(programDirectory_, dayOle_, choice, trash);
    Show(report, /*planned=*/true);
    const std::size_t back = report.Restored();
    question_->setText(back == 0 ? gui::Tr(Message(MessageId::RestoreNothing))
                                 : gui::Tr(Message(MessageId::RestoreAsk, run_, back)));
    // Only a preview with something to put back returns here; an empty one or an error falls
    // through to the close-only state.
    if (back > 0) {
      restore_->setDefault(true);
      return;
    }
  } catch (const QuillError& e) {
    question_->setText(gui::Tr(e.message()));
  }
  OnlyClose();
}

// Nothing is left to ask: the box closes, and that is all it offers.
void RestoreDialog::OnlyClose() {
  // Close has the reject role as Cancel does, so the connection made in the constructor still ends
  // the dialog.
  buttons_->setStandardButtons(QDialogButtonBox::Close);
  buttons_->removeButton(restore_);  // which leaves it without a parent: kept, hidden, for restoreButton()
  restore_->setParent(this);
  restore_->setVisible(false);
}

// Asked once: what the preview showed is carried out, and what came of each file is shown in its place.
void RestoreDialog::Restore() {
  Trash trash = Trash::ForCurrentUser();
  trash.LookOnly();
  RestoreChoice choice;
  choice.run = run_;
  try {
    const RestoreReport report = RestoreFromLog(programDirectory_, dayOle_, choice, trash);
    Show(report, /*planned=*/false);
    // The second number is what stayed behind: 5 items with 3 restored gives 3 and 2.
    question_->setText(gui::Tr(
        Message(MessageId::RestoreResult, report.Restored(), report.items.size() - report.Restored())));
  } catch (const QuillError& e) {
    question_->setText(gui::Tr(e.message()));
  }
  // Set before the signal, so a slot that asks restored() already gets true.
  restored_ = true;
  OnlyClose();
  emit Restored();
}

}  // namespace quill
