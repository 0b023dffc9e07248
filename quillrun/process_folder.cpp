#include "quillrun/process_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>

#include "engine/code_file.h"
#include "engine/deletion_guard.h"
#include "engine/subfolders.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"
#include "platform/safe_tree.h"
#include "quillrun/run_display.h"
#include "quillrun/run_log.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "settings/protected_names.h"

namespace quill {
namespace {

void Count(std::int32_t& counter) { AddClamped(counter, 1); }

class FolderRun {
 public:
  FolderRun(FolderStage& stage, std::string folderWithSlash, FolderRecord& record)
      : stage_(stage), folder_(std::move(folderWithSlash)), record_(record) {}

  void Run() {
    stage_.display.ShowPhase(PhaseLine::Upper, Message(MessageId::PhaseChecking));
    stage_.display.ShowFolder(Message::Data(record_.folder));

    // The folder is resolved here, once: everything below is reached from this descriptor.
    SafeTree tree(folder_);
    if (!tree.opened()) return Finish(kStatusError, MessageId::FolderMissing);

    FolderCode code;
    try {
      code = ReadFolderCode(stage_.programDirectory, folder_);
    } catch (const std::exception&) {
      record_.status = kStatusError;
      record_.message = StoredText(MessageId::NoProgramCode);
      try {
        stage_.log.Write(record_);
      } catch (const std::exception&) {
        // Nothing was done in this folder; the run goes on regardless.
      }
      return;
    }

    record_.subfolderFiles = code.subfolderFiles;
    record_.deleteSubfolders = code.deleteSubfolders;
    record_.ignoreUserProtection = code.ignoreUserProtection;
    record_.ignoreSystemProtection = code.ignoreSystemProtection;
    stage_.display.ShowPhase(PhaseLine::Upper, Message(MessageId::PhaseSearching));
    stage_.display.ShowPhase(PhaseLine::Lower, Message(MessageId::PhaseRunning));
    {
      FolderWalk walk(tree);
      RunEnvironment env{stage_.env.firstSeen, &walk};
      RunProgram(code, stage_.lists, stage_.files, folder_, &stage_.display, env);
    }
    if (stage_.files.Count() == 0) return Finish(kStatusDone, MessageId::NothingSelected);

    protection_ = ProtectedMatcher(ChooseProtection(ReadProtectedNames(stage_.store), code.ignoreUserProtection,
                                                    code.ignoreSystemProtection));
    stage_.display.ShowPhase(PhaseLine::Lower, Message(MessageId::PhaseDeleting));
    const std::size_t count = stage_.files.Count();
    for (std::size_t k = 0; k < count; ++k) HandleEntry(tree, stage_.files.At(k));
    Finish(kStatusDone, MessageId::FolderDone);
  }

 private:
  void Finish(std::uint8_t status, MessageId message) {
    record_.status = status;
    record_.message = StoredText(message);
    stage_.log.Write(record_);
  }

  void FillNames(const std::string& path) {
    const auto slash = path.rfind('/');
    file_.fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    file_.directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    file_.folder = record_.folder;
  }

  // An entry that is not deleted without being examined: it lies outside the
  // folder's tree, on another mount, or cannot be reached at all.
  void Refuse(const std::string& path, std::uint8_t status, std::string_view message) {
    FillNames(path);
    file_.size = 0;
    file_.modified = 0;
    file_.status = status;
    file_.message = message;
    stage_.log.Write(file_);
  }

  void HandleEntry(SafeTree& tree, const std::string& path) {
    // No entry has a NUL in its name: the system calls would see only the
    // part before it, and the guard would judge a name that is not deleted.
    if (path.find('\0') != std::string::npos) return;
    if (stage_.dryRun && stage_.dryRun->gone.contains(path)) return;  // the run deleted it already
    // One stat from the folder's descriptor answers existence, kind, size and
    // date; a link is a file.
    EntryStat entry;
    const TreeResult reached = tree.Stat(path, entry);
    switch (reached.outcome) {
      case TreeOutcome::Done: break;
      case TreeOutcome::Missing: return;  // vanished, or never there
      case TreeOutcome::OutsideTree: return Refuse(path, kStatusNotDone, StoredText(MessageId::OutsideFolder));
      case TreeOutcome::OtherMount:
        if (S_ISDIR(entry.st.st_mode)) return HandleSubfolder(tree, path, true);
        return Refuse(path, kStatusNotDone, StoredText(MessageId::MountPoint));
      // A file record carries no error status: "not done", with the platform's reason.
      case TreeOutcome::Failed: return Refuse(path, kStatusNotDone, ErrorText(reached.error));
    }
    if (S_ISDIR(entry.st.st_mode)) return HandleSubfolder(tree, path, false);

    FillNames(path);
    stage_.display.ShowProgress(path.size() >= folder_.size() - 1 ? path.substr(folder_.size() - 1) : path);

    const struct stat& st = entry.st;
    file_.size = ClampToInt32(st.st_size);
    file_.modified = OleDateFromTime(st.st_mtime);
    Count(record_.filesExamined);
    Count(stage_.run.filesExamined);
    AddClamped(stage_.run.bytesExamined, st.st_size);

    if (protection_.IsProtected(path)) {
      file_.status = kStatusProtected;
      file_.message = StoredText(MessageId::FileProtected);
    } else if (stage_.dryRun) {
      Plan(path);
      CountFreed(st.st_size, MessageId::FileDeleted);
    } else if (Trash* trash = TrashOfRun()) {
      // Into the trash from the parent's descriptor; a file without a usable trash stays, and says why.
      TrashOutcome moved;
      if (!tree.AtParent(path, [&](int parentFd, const std::string& parent, const std::string& name) {
                 moved = trash->MoveToTrash(parentFd, parent, name);
               }).done()) {
        file_.status = kStatusNotDone;
        file_.message = StoredText(MessageId::FileInUse);
      } else if (!moved.moved) {
        file_.status = kStatusNotDone;
        file_.message = moved.message;
      } else {
        CountFreed(st.st_size, MessageId::FileTrashed);
      }
    } else if (!tree.DeleteFile(path).done()) {
      file_.status = kStatusNotDone;
      file_.message = StoredText(MessageId::FileInUse);
    } else {
      CountFreed(st.st_size, MessageId::FileDeleted);
    }
    stage_.log.Write(file_);
  }

  // A file that left its folder, deleted or moved to the trash.
  void CountFreed(std::int64_t size, MessageId message) {
    Count(record_.filesDeleted);
    Count(stage_.run.filesDeleted);
    AddClamped(stage_.run.bytesDeleted, size);
    file_.status = kStatusDone;
    file_.message = StoredText(message);
  }

  Trash* TrashOfRun() {
    if (!stage_.useTrash) {
      stage_.useTrash = ReadSwitch(stage_.store, kUseTrashSetting);
      if (*stage_.useTrash) stage_.trash.emplace(Trash::ForCurrentUser());
    }
    return stage_.trash ? &*stage_.trash : nullptr;
  }

  // A dry run only notes what would go; a subfolder then counts as empty
  // when everything in it would have gone before it.
  TreeResult Remove(SafeTree& tree, const std::string& path) {
    return stage_.dryRun ? Plan(path) : tree.RemoveEmptyFolder(path);
  }
  TreeResult Plan(const std::string& path) {
    stage_.dryRun->gone.insert(path);
    return {};
  }
  TreeResult HoldsEntries(SafeTree& tree, const std::string& path, bool& holds) {
    if (!stage_.dryRun) return tree.HoldsEntries(path, holds);
    FolderListing listing;
    const TreeResult r = tree.List(path, listing);
    holds = false;
    for (const ListedEntry& e : listing) holds = holds || !stage_.dryRun->gone.contains(path + "/" + e.name);
    return r;
  }

  void HandleSubfolder(SafeTree& tree, const std::string& path, bool mountPoint) {
    Count(record_.foldersFound);
    Count(stage_.run.foldersFound);
    subfolder_.path = path;
    subfolder_.folder = record_.folder;
    bool holdsEntries = false;
    TreeResult r;
    if (mountPoint) {
      // Neither listed nor removed: what it shows belongs to another mount.
      subfolder_.status = kStatusNotDone;
      subfolder_.message = StoredText(MessageId::MountPoint);
    } else if (r = HoldsEntries(tree, path, holdsEntries); r.done() && holdsEntries) {
      subfolder_.status = kStatusNotDone;
      subfolder_.message = StoredText(MessageId::SubfolderNotEmpty);
    } else if (r = r.done() ? Remove(tree, path) : r; !r.done()) {
      subfolder_.status = kStatusError;
      subfolder_.message = ErrorText(r.error);
    } else {
      Count(record_.foldersRemoved);
      Count(stage_.run.foldersRemoved);
      subfolder_.status = kStatusDone;
      subfolder_.message = StoredText(MessageId::SubfolderRemoved);
    }
    stage_.log.Write(subfolder_);
  }

  FolderStage& stage_;
  const std::string folder_;  // F: the folder as listed, with its trailing "/"
  FolderRecord& record_;
  ProtectedMatcher protection_{std::nullopt};  // parsed once per folder
  FileRecord file_;
  SubfolderRecord subfolder_;
};

}  // namespace

void ProcessFolder(FolderStage& stage, const std::string& listedPath) {
  const std::string f = WithTrailingSlash(listedPath);
  FolderRecord record;
  record.folder = f.substr(0, f.size() - 1);
  std::string failure;
  std::exception_ptr endsTheRun;
  try {
    FolderRun(stage, f, record).Run();
    return;
  } catch (const std::exception& e) {
    failure = MessageOf(e).Japanese();
    // A lock not to be had (SaveDate.lst) stands in every folder's way: one wait per run, not per folder.
    if (const auto* own = dynamic_cast<const QuillError*>(&e); own && own->kind() == ErrorKind::Lock)
      endsTheRun = std::current_exception();
  }
  // The folder's error path; a failure of this write breaks the run off.
  record.status = kStatusError;
  record.message = failure;
  stage.log.Write(record);
  if (endsTheRun) std::rethrow_exception(endsTheRun);
}

}  // namespace quill
