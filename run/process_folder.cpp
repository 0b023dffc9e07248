#include "run/process_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <optional>

#include "engine/code_file.h"
#include "engine/deletion_guard.h"
#include "engine/subfolders.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"
#include "platform/safe_tree.h"
#include "run/run_display.h"
#include "run/run_log.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "settings/protected_names.h"

namespace quill {
namespace {

void Count(std::int32_t& counter) { AddClamped(counter, 1); }

// How one entry ends when nothing is done to it: a status and its message.
struct Verdict {
  std::uint8_t status;
  std::string message;
};
Verdict NotDone(std::string message) { return {kStatusNotDone, std::move(message)}; }
Verdict NotDone(MessageId message) { return NotDone(std::string(StoredText(message))); }

class FolderRun {
 public:
  FolderRun(FolderStage& stage, std::string folderWithSlash, FolderRecord& record)
      : stage_(stage), folder_(std::move(folderWithSlash)), record_(record) {}

  void Run() {
    stage_.display.ShowPhase(PhaseLine::Upper, Message(MessageId::PhaseChecking));
    stage_.display.ShowFolder(Message::Data(record_.folder));

    // The folder is resolved here, once: everything below is reached from this descriptor.
    SafeTree tree(folder_);
    if (!tree.opened()) {
      // A path through someone else's link or folder is refused before anything of it is read.
      if (!tree.refusal().empty()) return Finish(kStatusError, tree.refusal().Japanese());
      return Finish(kStatusError, MessageId::FolderMissing);
    }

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
    // Each entry's path is made when its turn comes: the list holds folders and names only.
    for (std::size_t k = 0; k < count; ++k) HandleEntry(tree, stage_.files.Path(k));
    Finish(kStatusDone, MessageId::FolderDone);
  }

 private:
  void Finish(std::uint8_t status, std::string message) {
    record_.status = status;
    record_.message = std::move(message);
    stage_.log.Write(record_);
  }
  void Finish(std::uint8_t status, MessageId message) { Finish(status, std::string(StoredText(message))); }

  void FillNames(const std::string& path) {
    const PathParts parts = SplitPath(path);
    file_.fileName = parts.name;
    // All before the last "/": the log keeps an entry of the root with an empty
    // directory, where SplitPath gives "/".
    file_.directory = parts.hasFolder ? path.substr(0, path.size() - parts.name.size() - 1) : std::string();
    file_.folder = record_.folder;
  }

  // Every entry that is no folder gives one file record and counts as
  // examined, whatever becomes of it, so the counters equal the records.
  void HandleEntry(SafeTree& tree, const std::string& path) {
    // No entry has a NUL in its name: the system calls would see only the
    // part before it, and the guard would judge a name that is not deleted.
    if (path.find('\0') != std::string::npos) return;
    if (stage_.dryRun && stage_.dryRun->gone.contains(path)) return;  // the run deleted it already
    // One stat from the folder's descriptor answers existence, kind, size and
    // date; a link is a file.
    EntryStat entry;
    const TreeResult reached = tree.Stat(path, entry);
    if (reached.outcome == TreeOutcome::Missing) return;  // vanished, or never there
    const bool statted = reached.done() || reached.outcome == TreeOutcome::OtherMount;
    if (statted && S_ISDIR(entry.st.st_mode)) return HandleSubfolder(tree, path, !reached.done());

    FillNames(path);
    stage_.display.ShowProgress(path.size() >= folder_.size() - 1 ? path.substr(folder_.size() - 1) : path);
    const std::int64_t size = statted ? entry.st.st_size : 0;
    file_.size = ClampToInt32(size);
    file_.modified = statted ? OleDateFromTime(entry.st.st_mtime) : 0;
    Count(record_.filesExamined);
    Count(stage_.run.filesExamined);
    AddClamped(stage_.run.bytesExamined, size);

    if (const std::optional<Verdict> kept = Guard(reached, path)) {
      file_.status = kept->status;
      file_.message = kept->message;
    } else {
      DeleteOrTrash(tree, path, size);
    }
    WriteEntry(file_);
  }

  // Every reason to leave a file alone, in one place and before anything is
  // done to it: the dry run and the run ask the same.
  std::optional<Verdict> Guard(const TreeResult& reached, const std::string& path) {
    switch (reached.outcome) {
      case TreeOutcome::OutsideTree: return NotDone(MessageId::OutsideFolder);
      case TreeOutcome::OtherMount: return NotDone(MessageId::MountPoint);
      // A file record carries no error status: "not done", with the platform's reason.
      case TreeOutcome::Failed: return NotDone(ErrorText(reached.error));
      case TreeOutcome::Done:
      case TreeOutcome::Missing: break;
    }
    // No file goes without its record.
    if (!FitsEncoding(file_)) return NotDone(MessageId::RecordTooLong);
    if (protection_.IsProtected(path)) return Verdict{kStatusProtected, std::string(StoredText(MessageId::FileProtected))};
    return std::nullopt;
  }

  void DeleteOrTrash(SafeTree& tree, const std::string& path, std::int64_t size) {
    if (stage_.dryRun) {
      // What the run will meet when it tries, told without trying.
      Message blocker;
      if (const TreeResult r = tree.CheckRemovable(path, blocker); !r.done()) {
        SetVerdict(NotDone(ErrorText(r.error)));
      } else if (!blocker.empty()) {
        SetVerdict(NotDone(blocker.Japanese()));
      } else {
        Plan(path);
        CountFreed(size, UsesTrash() ? MessageId::FileTrashed : MessageId::FileDeleted);
      }
    } else if (Trash* trash = TrashOfRun()) {
      // Into the trash from the parent's descriptor; a file without a usable trash stays, and says why.
      TrashOutcome moved;
      if (!tree.AtParent(path, [&](int parentFd, const std::string& parent, const std::string& name) {
                 moved = trash->MoveToTrash(parentFd, parent, name);
               }).done()) {
        SetVerdict(NotDone(MessageId::FileInUse));
      } else if (!moved.moved) {
        SetVerdict(NotDone(moved.message));
      } else {
        CountFreed(size, MessageId::FileTrashed);
      }
    } else if (!tree.DeleteFile(path).done()) {
      SetVerdict(NotDone(MessageId::FileInUse));
    } else {
      CountFreed(size, MessageId::FileDeleted);
    }
  }

  void SetVerdict(Verdict verdict) {
    file_.status = verdict.status;
    file_.message = std::move(verdict.message);
  }

  // A file that left its folder, deleted or moved to the trash.
  void CountFreed(std::int64_t size, MessageId message) {
    Count(record_.filesDeleted);
    Count(stage_.run.filesDeleted);
    AddClamped(stage_.run.bytesDeleted, size);
    file_.status = kStatusDone;
    file_.message = StoredText(message);
  }

  // Records too long for their encoding were refused above; here they are cut to fit the log.
  template <typename Record>
  void WriteEntry(Record& record) {
    if (!FitsEncoding(record)) FitForLog(record);
    stage_.log.Write(record);
  }

  bool UsesTrash() {
    if (!stage_.useTrash) stage_.useTrash = ReadSwitch(stage_.store, kUseTrashSetting);
    return *stage_.useTrash;
  }
  Trash* TrashOfRun() {
    if (UsesTrash() && !stage_.trash) stage_.trash.emplace(Trash::ForCurrentUser());
    return stage_.trash ? &*stage_.trash : nullptr;
  }

  // A dry run only notes what would go; a subfolder then counts as empty
  // when everything in it would have gone before it.
  void Plan(const std::string& path) { stage_.dryRun->gone.insert(path); }
  TreeResult HoldsEntries(SafeTree& tree, const std::string& path, bool& holds) {
    if (!stage_.dryRun) return tree.HoldsEntries(path, holds);
    FolderListing listing;
    const TreeResult r = tree.List(path, listing);
    holds = false;
    for (const ListedEntry& e : listing) holds = holds || !stage_.dryRun->gone.contains(path + "/" + std::string(e.name));
    return r;
  }
  // The removal of an empty subfolder, or in a dry run what would stop it.
  std::optional<std::string> RemovalFailure(SafeTree& tree, const std::string& path) {
    if (!stage_.dryRun) {
      const TreeResult r = tree.RemoveEmptyFolder(path);
      return r.done() ? std::nullopt : std::optional(ErrorText(r.error));
    }
    Message blocker;
    if (const TreeResult r = tree.CheckRemovable(path, blocker); !r.done()) return ErrorText(r.error);
    if (!blocker.empty()) return blocker.Japanese();
    Plan(path);
    return std::nullopt;
  }

  void HandleSubfolder(SafeTree& tree, const std::string& path, bool mountPoint) {
    Count(record_.foldersFound);
    Count(stage_.run.foldersFound);
    subfolder_.path = path;
    subfolder_.folder = record_.folder;
    bool holdsEntries = false;
    TreeResult r;
    std::optional<std::string> failure;
    if (mountPoint) {
      // Neither listed nor removed: what it shows belongs to another mount.
      subfolder_.status = kStatusNotDone;
      subfolder_.message = StoredText(MessageId::MountPoint);
    } else if (!FitsEncoding(subfolder_)) {
      subfolder_.status = kStatusNotDone;
      subfolder_.message = StoredText(MessageId::RecordTooLong);
    } else if (r = HoldsEntries(tree, path, holdsEntries); r.done() && holdsEntries) {
      subfolder_.status = kStatusNotDone;
      subfolder_.message = StoredText(MessageId::SubfolderNotEmpty);
    } else if (failure = r.done() ? RemovalFailure(tree, path) : ErrorText(r.error); failure) {
      subfolder_.status = kStatusError;
      subfolder_.message = *failure;
    } else {
      Count(record_.foldersRemoved);
      Count(stage_.run.foldersRemoved);
      subfolder_.status = kStatusDone;
      subfolder_.message = StoredText(MessageId::SubfolderRemoved);
    }
    WriteEntry(subfolder_);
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
