#include "run/process_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/code_file.h"
#include "engine/deletion_guard.h"
#include "engine/subfolders.h"
#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"
#include "platform/safe_tree.h"
#include "run/deletion_pool.h"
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
    DeleteSelected(tree);
    Finish(kStatusDone, MessageId::FolderDone);
  }

 private:
  void Finish(std::uint8_t status, std::string message) {
    record_.status = status;
    record_.message = std::move(message);
    stage_.log.Write(record_);
  }
  void Finish(std::uint8_t status, MessageId message) { Finish(status, std::string(StoredText(message))); }

  void FillNames(FileRecord& file, const std::string& path) const {
    const PathParts parts = SplitPath(path);
    file.fileName.assign(parts.name);
    // All before the last "/": the log keeps an entry of the root with an empty
    // directory, where SplitPath gives "/".
    if (parts.hasFolder) {
      file.directory.assign(path, 0, path.size() - parts.name.size() - 1);
    } else {
      file.directory.clear();
    }
    file.folder = record_.folder;
  }

  // A folder of the tree held open for the entries in it that are out.
  struct PinnedFolder {
    PinnedFolder(int& count, Fd folder) : live(count), fd(std::move(folder)) { live += fd.valid(); }
    ~PinnedFolder() { live -= fd.valid(); }
    PinnedFolder(const PinnedFolder&) = delete;
    PinnedFolder& operator=(const PinnedFolder&) = delete;
    int& live;  // the stage's count of pinned folders (its thread only)
    std::uint64_t number = 0;  // from 1, never the same twice in a run
    Fd fd;
    std::string relative;
    std::string path;  // as the trash records it: no trailing "/" but for the root
  };

  // One entry of the result list on its way through the deletion: prepared
  // on the stage's thread (every guard that needs no stat of the entry),
  // carried out by Carry (its stat and, when the guard let it, its deletion:
  // on a worker of the pool, or right away with one worker), then concluded
  // and logged on the stage's thread in list order.
  struct Entry {
    std::string path;        // made from the result list when prepared
    bool skipped = false;    // gives no record
    bool toCarry = false;    // its stat is still to be made
    bool carryHere = false;  // carried out while prepared: no folder left to pin
    TreeResult reached;      // of the way to its folder, then of its own stat
    EntryStat stat;
    std::optional<Verdict> kept;  // protected, or too long for its record
    std::exception_ptr unjudged;  // the guard could not judge it: raised at its turn
    int parentFd = -1;
    std::shared_ptr<const PinnedFolder> folder;  // keeps parentFd open while the entry is out
    std::string relative;  // its path below the folder, dots resolved
    std::uint64_t hash = 0;  // of relative
    std::string name;
    FileRecord record;     // the names, filled when prepared
    TreeResult removal;    // deleted: done
    TrashOutcome moved;    // moved to the trash
  };

  // The pool's workers this run asks for; none for one worker or a dry run,
  // whose plan each entry must see as the ones before it left it.
  DeletionPool* PoolOfRun() {
    if (stage_.dryRun) return nullptr;
    if (!stage_.workers)
      stage_.workers = DeletionPool::WorkersFor(static_cast<int>(ReadRangeSetting(stage_.store, kDeleteWorkersSetting)));
    if (*stage_.workers <= 1) return nullptr;
    if (!stage_.pool) stage_.pool = std::make_shared<DeletionPool>(*stage_.workers);
    return stage_.pool.get();
  }

  // Deletes the result list's entries and logs each in list order. With a
  // pool, at most DeletionPool::kMostUnlogged entries are out at once, and
  // an entry goes out only when no entry still out is the same path or a
  // folder above it (a subfolder is judged when its turn comes, as the ones
  // before it left the tree).
  void DeleteSelected(SafeTree& tree) {
    const std::size_t count = stage_.files.Count();
    DeletionPool* pool = PoolOfRun();
    trash_ = stage_.dryRun ? nullptr : TrashOfRun();
    const std::size_t window = pool ? DeletionPool::kMostUnlogged : 1;
    const std::size_t chunk = pool ? pool->ChunkSize() : 1;
    const std::uint64_t base = pool ? pool->NextNumber() : 0;
    std::vector<Entry> ring(window);
    auto at = [&](std::size_t k) -> Entry& { return ring[(base + k) % window]; };
    const DeletionPool::Step step = [&](std::uint64_t number) { Carry(tree, ring[number % window]); };
    std::size_t prepared = 0, handed = 0, logged = 0;
    auto handOut = [&](std::size_t end) {
      if (pool) {
        pool->HandOut(step, base + handed, end - handed);
      } else {
        for (std::size_t k = handed; k < end; ++k) Carry(tree, at(k));
      }
      handed = end;
    };
    // With a pool, the entries are prepared ahead of the subfolders judged
    // in turn: each walk gets a cursor of its own.
    std::optional<SafeTree> twin;
    if (pool) twin.emplace(tree.Twin());
    SafeTree& judging = twin && twin->opened() ? *twin : tree;
    auto conclude = [&] {
      Conclude(judging, at(logged));
      ++logged;
    };
    // Whatever ends the folder, no worker is left holding one of its entries.
    struct Drain {
      DeletionPool* pool;
      std::uint64_t base;
      const std::size_t& from;
      const std::size_t& to;
      ~Drain() {
        if (pool)
          for (std::size_t k = from; k < to; ++k) pool->WaitFor(base + k);
      }
    } drain{pool, base, logged, handed};

    out_.clear();
    pinned_.reset();
    clearPin_ = 0;
    while (logged < count) {
      while (prepared < count && prepared - logged < window) {
        Entry& e = at(prepared);
        if (const Wait wait = Prepare(tree, e, prepared, pool != nullptr); wait != Wait::None) {
          // Prepared again once every entry out is logged.
          handOut(prepared);
          while (logged < handed) {
            pool->WaitFor(base + logged);
            conclude();
          }
          continue;
        }
        if (pool && e.toCarry) out_.emplace(e.hash, e.relative);
        ++prepared;
        if (prepared - handed >= chunk) handOut(prepared);
      }
      if (prepared > handed) handOut(prepared);
      if (logged < handed) {
        if (pool) pool->WaitFor(base + logged);
        conclude();
        while (logged < handed && (!pool || pool->Finished(base + logged))) conclude();
      }
    }
  }

  // Why an entry cannot go out yet.
  enum class Wait {
    None,
    All,  // an entry out is the same path or a folder above it
  };
  // Few enough to leave a low descriptor limit room (a chain of folders has one entry in each).
  static constexpr int kMostPinnedFolders = 16;

  Wait Prepare(SafeTree& tree, Entry& e, std::size_t index, bool pinning) {
    e.skipped = false;
    e.toCarry = false;
    e.kept.reset();
    e.unjudged = nullptr;
    e.carryHere = false;
    e.stat = EntryStat();
    e.folder.reset();
    e.removal = TreeResult();
    e.moved = TrashOutcome();
    // Each entry's path is made when its turn comes: the list holds folders and
    // names only. The entries of one folder come together, so its path is made once.
    if (const ResultList::FolderIndex folder = stage_.files.FolderOf(index); !pathFolder_ || *pathFolder_ != folder) {
      pathFolderText_ = stage_.files.FolderPath(folder);
      pathFolder_ = folder;
    }
    e.path.assign(pathFolderText_).append(stage_.files.NameOf(index));
    const std::string& path = e.path;
    // No entry has a NUL in its name: the system calls would see only the
    // part before it, and the guard would judge a name that is not deleted.
    // A dry run skips what it has planned away already.
    if (path.find('\0') != std::string::npos || (stage_.dryRun && stage_.dryRun->gone.contains(path))) {
      e.skipped = true;
      return Wait::None;
    }
    e.reached = tree.Parent(path, e.parentFd, folderScratch_, e.name);
    if (!e.reached.done()) return Wait::None;  // the way to it decides: no stat of its own
    e.relative = folderScratch_;
    if (!e.relative.empty()) e.relative.push_back('/');
    e.relative += e.name;
    e.hash = PathHash(e.relative);
    if (pinning) {
      Pin(tree, folderScratch_, e);
      if (!e.reached.done()) return Wait::None;
      if (!MayGoOut(e)) return Wait::All;
    } else if (!pinned_ || pinned_->relative != folderScratch_) {
      pinned_ = MakePin(tree, folderScratch_, Fd());
    }
    e.folder = pinned_;
    e.toCarry = true;
    FillNames(e.record, path);
    e.record.message.clear();
    // The guard's rules of the name: no file goes without its record. A
    // pattern that cannot be read breaks the folder off when its turn comes.
    try {
      if (!FitsEncoding(e.record)) {
        e.kept = NotDone(MessageId::RecordTooLong);
      } else if (protection_.IsProtected(path)) {
        e.kept = Verdict{kStatusProtected, std::string(StoredText(MessageId::FileProtected))};
      }
    } catch (const std::exception&) {
      e.unjudged = std::current_exception();
      e.kept = NotDone(std::string());
    }
    if (e.carryHere) {
      Carry(tree, e);
      e.toCarry = false;
    }
    return Wait::None;
  }

  std::shared_ptr<const PinnedFolder> MakePin(SafeTree& tree, const std::string& relative, Fd fd) {
    auto pin = std::make_shared<PinnedFolder>(pinsOut_, std::move(fd));
    pin->number = ++pinsMade_;
    pin->relative = relative;
    pin->path = tree.FolderPath(relative);
    return pin;
  }

  // The tree moves on while the entry is out: the entry keeps its folder open.
  // The tree moves on while the entry is out: the entry keeps its folder
  // open. With kMostPinnedFolders open, the entry is carried out here instead.
  void Pin(SafeTree& tree, const std::string& relative, Entry& e) {
    if (!pinned_ || pinned_->relative != relative) {
      Fd fd;
      if (pinsOut_ < kMostPinnedFolders) {
        const int dup = fs().Dup(e.parentFd);
        if (dup < 0) {
          e.reached = TreeResult{TreeOutcome::Failed, errno};
          return;
        }
        fd = Fd(dup);
      }
      pinned_ = MakePin(tree, relative, std::move(fd));
      // The trash of the folder's mount is found here, once, so workers only read it.
      if (trash_ && pinned_->fd.valid()) trash_->PlaceOf(pinned_->fd.get(), pinned_->path);
    }
    if (pinned_->fd.valid()) {
      e.parentFd = pinned_->fd.get();
    } else {
      e.carryHere = true;
    }
  }

  // Whether no entry that is out is this path or a folder above it. The
  // folders above are asked once per folder (the entries that go out
  // meanwhile lie in it, never above it), in one pass over its path: the
  // entries out are found by the hash of their path, which grows with each
  // character, so a deep folder costs its length, not its length squared.
  bool MayGoOut(const Entry& e) {
    if (IsOut(e.hash, e.relative)) return false;
    if (clearPin_ == pinned_->number) return true;
    const std::string& folder = pinned_->relative;
    std::uint64_t h = kPathHashStart;
    for (std::size_t i = 0; i < folder.size(); ++i) {
      if (folder[i] == '/' && IsOut(h, std::string_view(folder).substr(0, i))) return false;
      h = PathHashStep(h, folder[i]);
    }
    if (!folder.empty() && IsOut(h, folder)) return false;
    clearPin_ = pinned_->number;
    return true;
  }
  static constexpr std::uint64_t kPathHashStart = 14695981039346656037ull;  // FNV-1a
  static std::uint64_t PathHashStep(std::uint64_t h, char c) {
    return (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  static std::uint64_t PathHash(std::string_view path) {
    std::uint64_t h = kPathHashStart;
    for (char c : path) h = PathHashStep(h, c);
    return h;
  }
  bool IsOut(std::uint64_t hash, std::string_view path) const {
    for (auto [it, end] = out_.equal_range(hash); it != end; ++it)
      if (it->second == path) return true;
    return false;
  }
  void TakeBack(const Entry& e) {
    for (auto [it, end] = out_.equal_range(e.hash); it != end; ++it) {
      if (it->second.data() == e.relative.data()) {
        out_.erase(it);
        return;
      }
    }
  }

  // The entry's own stat and, when the guard let it go, its deletion. Runs
  // on a worker: it touches nothing but the entry and the file system.
  void Carry(const SafeTree& tree, Entry& e) const {
    if (!e.toCarry) return;
    e.reached = tree.StatIn(e.parentFd, e.name.c_str(), e.stat);
    if (!e.reached.done() || S_ISDIR(e.stat.st.st_mode) || e.kept || stage_.dryRun) return;
    if (trash_) {
      e.moved = trash_->MoveToTrash(e.parentFd, e.folder->path, e.name);
    } else {
      e.removal = SafeTree::DeleteIn(e.parentFd, e.name.c_str());
    }
  }

  // Every entry that is no folder gives one file record and counts as
  // examined, whatever becomes of it, so the counters equal the records.
  void Conclude(SafeTree& tree, Entry& e) {
    if (e.toCarry) TakeBack(e);
    e.folder.reset();  // its folder's descriptor is no longer needed
    if (e.skipped) return;
    const TreeResult& reached = e.reached;
    if (reached.outcome == TreeOutcome::Missing) return;  // vanished, or never there
    const std::string& path = e.path;
    // One stat from the folder's descriptor answers existence, kind, size and
    // date; a link is a file.
    const bool statted = reached.done() || reached.outcome == TreeOutcome::OtherMount;
    if (statted && S_ISDIR(e.stat.st.st_mode)) return HandleSubfolder(tree, path, !reached.done());

    FileRecord& file = e.record;
    if (!e.toCarry) FillNames(file, path);
    stage_.display.ShowProgress(path.size() >= folder_.size() - 1 ? path.substr(folder_.size() - 1) : path);
    const std::int64_t size = statted ? e.stat.st.st_size : 0;
    file.size = ClampToInt32(size);
    file.modified = statted ? OleDateFromTime(e.stat.st.st_mtime) : 0;
    Count(record_.filesExamined);
    Count(stage_.run.filesExamined);
    AddClamped(stage_.run.bytesExamined, size);

    if (reached.done() && e.unjudged) std::rethrow_exception(e.unjudged);
    if (const std::optional<Verdict> kept = Guard(reached, e)) {
      file.status = kept->status;
      file.message = kept->message;
    } else if (stage_.dryRun) {
      DryRunVerdict(tree, file, path, size);
    } else if (trash_) {
      if (!e.moved.moved) {
        SetVerdict(file, NotDone(e.moved.message));
      } else {
        CountFreed(file, size, MessageId::FileTrashed);
      }
    } else if (!e.removal.done()) {
      SetVerdict(file, NotDone(MessageId::FileInUse));
    } else {
      CountFreed(file, size, MessageId::FileDeleted);
    }
    WriteEntry(file);
  }

  // Every reason to leave a file alone, in one place and before anything is
  // done to it: the dry run and the run ask the same. The way to the file
  // and its stat come first, then the rules of its name.
  std::optional<Verdict> Guard(const TreeResult& reached, const Entry& e) {
    switch (reached.outcome) {
      case TreeOutcome::OutsideTree: return NotDone(MessageId::OutsideFolder);
      case TreeOutcome::OtherMount: return NotDone(MessageId::MountPoint);
      // A file record carries no error status: "not done", with the platform's reason.
      case TreeOutcome::Failed: return NotDone(ErrorText(reached.error));
      case TreeOutcome::Done:
      case TreeOutcome::Missing: break;
    }
    return e.kept;
  }

  // What the run will meet when it tries, told without trying.
  void DryRunVerdict(SafeTree& tree, FileRecord& file, const std::string& path, std::int64_t size) {
    Message blocker;
    if (const TreeResult r = tree.CheckRemovable(path, blocker); !r.done()) {
      SetVerdict(file, NotDone(ErrorText(r.error)));
    } else if (!blocker.empty()) {
      SetVerdict(file, NotDone(blocker.Japanese()));
    } else {
      Plan(path);
      CountFreed(file, size, UsesTrash() ? MessageId::FileTrashed : MessageId::FileDeleted);
    }
  }

  static void SetVerdict(FileRecord& file, Verdict verdict) {
    file.status = verdict.status;
    file.message = std::move(verdict.message);
  }

  // A file that left its folder, deleted or moved to the trash.
  void CountFreed(FileRecord& file, std::int64_t size, MessageId message) {
    Count(record_.filesDeleted);
    Count(stage_.run.filesDeleted);
    AddClamped(stage_.run.bytesDeleted, size);
    file.status = kStatusDone;
    file.message = StoredText(message);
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
  Trash* trash_ = nullptr;                     // set: files go to the trash
  std::unordered_multimap<std::uint64_t, std::string_view> out_;  // the entries out by the hash of their relative path
  std::shared_ptr<const PinnedFolder> pinned_;  // the folder of the entries last prepared
  int pinsOut_ = 0;                             // pinned folders holding a descriptor
  std::uint64_t pinsMade_ = 0;
  std::uint64_t clearPin_ = 0;  // the pin of a folder with no entry out above it
  std::string folderScratch_;
  std::optional<ResultList::FolderIndex> pathFolder_;  // the result list's folder of the entry last prepared
  std::string pathFolderText_;                         // and its path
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
