// The preview: the selected folder's program run in-process over the real
// folder, listing what would be deleted. Nothing is deleted; the only file
// written is SaveDate.lst, through the date instructions.
#include <QCheckBox>
#include <QListWidget>
#include <QStringList>
#include <algorithm>

#include "engine/code_text.h"
#include "engine/deletion_guard.h"
#include "engine/first_seen.h"
#include "engine/interpreter.h"
#include "engine/subfolders.h"
#include "gui/translation.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/interaction.h"
#include "platform/name_order.h"
#include "platform/safe_tree.h"
#include "quillconf/folder_page.h"
#include "quillconf/list_rows.h"
#include "quillconf/wait_cursor.h"
#include "settings/protected_names.h"

namespace quill {

namespace {

// Repainting after every folder of a deep tree would cost more than the run;
// a few repaints a second keep the growing list visible.
constexpr std::uint32_t kRepaintEveryMs = 100;

}  // namespace

void FolderPage::Preview() {
  if (!HasSelectedFolder()) return;
  WaitCursor hourglass;
  fileList_->clear();

  const std::string folder = SelectedFolder();
  const bool subfolderFiles = Ticked(FolderOption::SubfolderFiles);
  const bool deleteSubfolders = Ticked(FolderOption::DeleteSubfolders);
  const bool ignoreUser = Ticked(FolderOption::IgnoreUserProtection);
  const bool ignoreSystem = Ticked(FolderOption::IgnoreSystemProtection);
  const auto prefix = static_cast<std::int16_t>(
      folder.size() - (!folder.empty() && folder.back() == '/' ? 1 : 0));

  std::uint32_t repaintedAt = clock().TickCount();
  previewError_ = Message();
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
    if (!tree.refusal().empty() || !tree.opened()) {
      // The run logs this folder with this error and deletes nothing in it:
      // refused (nothing of it is read) or not there.
      previewError_ = tree.refusal().empty() ? Message(MessageId::FolderMissing) : tree.refusal();
      ctx_.ui.ShowMessage(previewError_);
      return;
    }
    FolderWalk walk(tree);
    RunEnvironment env{*firstSeen_, &walk};

    walk.Walk(subfolderFiles || deleteSubfolders, [&](const std::string& below, bool top) {
      const std::string& f = top ? folder : below;
      if (!top && !subfolderFiles) {
        previewResult_.Clear();
      } else {
        record.path = f;
        RunProgram(record, previewLists_, previewResult_, f, nullptr, env);
        BuildProtectedList(ReadProtectedNames(ctx_.store), !ignoreUser, !ignoreSystem, &previewResult_);
      }
      // Added after the guard, so protection never hides a subfolder's removal.
      if (!top && deleteSubfolders) previewResult_.Insert(0, f.substr(1));
      CutEntryPrefix(previewResult_, prefix);

      if (previewResult_.Count() == 0) return;
      QStringList batch;
      batch.reserve(static_cast<qsizetype>(previewResult_.Count()));
      // A file that two lists handed over is deleted once: the run finds it
      // gone the second time. The list is sorted, so a repeat stands among
      // the entries equal to it but for case.
      const std::vector<std::string>& entries = previewResult_.Entries();
      auto equalFrom = entries.begin();
      for (auto at = entries.begin(); at != entries.end(); ++at) {
        if (at == entries.begin() || CaselessLess(*(at - 1), *at)) equalFrom = at;
        if (std::find(equalFrom, at, *at) == at) batch.append(ShownText(*at));
      }
      fileList_->addItems(batch);
      if (clock().TickCount() - repaintedAt >= kRepaintEveryMs) {  // wraps modulo 2^32
        fileList_->repaint();
        repaintedAt = clock().TickCount();
      }
    });
    fileList_->repaint();
  } catch (const std::exception& e) {
    // The editor goes on; the rows listed so far stay. The error is the one
    // the run logs for the folder, where nothing of it is then deleted.
    previewError_ = MessageOf(e);
    fileList_->repaint();
    ctx_.ui.ShowMessage(Paragraphs({Message(MessageId::PreviewBadText), previewError_}));
    return;
  }
  if (fileList_->count() == 0) {
    ctx_.ui.ShowMessage(Message(MessageId::PreviewNothing));
  }
}

void FolderPage::CountRows() {
  const Message count(MessageId::PreviewCount, fileList_->count());
  ctx_.ui.ShowMessage(previewError_.empty() ? count : Paragraphs({count, previewError_}));
}

}  // namespace quill
