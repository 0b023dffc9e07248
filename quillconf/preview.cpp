// The preview: the selected folder's program run in-process over the real
// folder, listing what would be deleted. Nothing is deleted; the only file
// written is SaveDate.lst, through the date instructions.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QStringList>

#include "engine/code_text.h"
#include "engine/deletion_guard.h"
#include "engine/first_seen.h"
#include "engine/interpreter.h"
#include "engine/subfolders.h"
#include "gui/translation.h"
#include "platform/safe_tree.h"
#include "platform/interaction.h"
#include "quillconf/folder_page.h"
#include "quillconf/list_rows.h"
#include "quillconf/wait_cursor.h"
#include "settings/protected_names.h"

namespace quill {

namespace {

// Repainting after every folder of a deep tree would cost more than the run;
// a few repaints a second keep the growing list visible.
constexpr qint64 kRepaintEveryMs = 100;

}  // namespace

void FolderPage::Preview() {
  if (!HasSelectedFolder()) return;
  WaitCursor hourglass;
  lstFiles_->clear();

  const std::string folder = SelectedFolder();
  const bool subfolderFiles = Ticked(FolderOption::SubfolderFiles);
  const bool deleteSubfolders = Ticked(FolderOption::DeleteSubfolders);
  const bool ignoreUser = Ticked(FolderOption::IgnoreUserProtection);
  const bool ignoreSystem = Ticked(FolderOption::IgnoreSystemProtection);
  const auto prefix = static_cast<std::int16_t>(
      folder.size() - (!folder.empty() && folder.back() == '/' ? 1 : 0));

  QElapsedTimer sinceRepaint;
  sinceRepaint.start();
  bool failed = false;
  try {
    std::vector<std::string> rows = CodeRows();
    std::optional<std::vector<std::string>> lines;
    if (!rows.empty()) lines = std::move(rows);
    // The subfolders are walked here, one run per folder.
    FolderCode record = CompileProgram(folder, kFalse, kFalse, ignoreUser ? kTrue : kFalse,
                                       ignoreSystem ? kTrue : kFalse, lines, ctx_.ui);
    if (!firstSeen_) firstSeen_ = std::make_unique<FirstSeenStore>(ctx_.programDirectory);
    // The folder is resolved once, by the rule a run follows; every listing
    // and stat below it is made from that descriptor, each folder read once.
    SafeTree tree(folder);
    if (!tree.refusal().empty()) {
      // The run refuses this folder too: nothing of it is read, and the preview says why.
      ctx_.ui.ShowMessage(tree.refusal());
      return;
    }
    FolderWalk walk(tree);
    RunEnvironment env{*firstSeen_, &walk};

    walk.Walk(subfolderFiles || deleteSubfolders, [&](const std::string& below, bool top) {
      const std::string& f = top ? folder : below;
      if (!top && !subfolderFiles) {
        lstDirFiles_.Clear();
      } else {
        record.path = f;
        RunProgram(record, lstUser_, lstDirFiles_, f, nullptr, env);
        BuildProtectedList(ReadProtectedNames(ctx_.store), !ignoreUser, !ignoreSystem, &lstDirFiles_);
      }
      // Added after the guard, so protection never hides a subfolder's removal.
      if (!top && deleteSubfolders) lstDirFiles_.Insert(0, f.substr(1));
      CutEntryPrefix(lstDirFiles_, prefix);

      if (lstDirFiles_.Count() == 0) return;
      QStringList batch;
      batch.reserve(static_cast<qsizetype>(lstDirFiles_.Count()));
      for (const std::string& entry : lstDirFiles_.Entries()) batch.append(ShownText(entry));
      lstFiles_->addItems(batch);
      if (sinceRepaint.elapsed() >= kRepaintEveryMs) {
        lstFiles_->repaint();
        sinceRepaint.restart();
      }
    });
    lstFiles_->repaint();
  } catch (const std::exception&) {
    // The editor goes on; the rows listed so far stay.
    failed = true;
    lstFiles_->repaint();
    ctx_.ui.ShowMessage(Message(MessageId::PreviewBadText));
  }
  if (!failed && lstFiles_->count() == 0) {
    ctx_.ui.ShowMessage(Message(MessageId::PreviewNothing));
  }
}

void FolderPage::CountRows() {
  ctx_.ui.ShowMessage(Message(MessageId::PreviewCount, lstFiles_->count()));
}

}  // namespace quill
