#include "engine/code_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/errors.h"
#include "platform/file_identity.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"
#include "platform/path_rules.h"
#include "platform/program_file.h"

namespace quill {

namespace {

// One entry of Code.lst as the readers see it: a kind byte at `kindAt` and,
// for kinds 5 and 6, the decoded body ending just before `end`.
struct Entry {
  std::uint8_t kind;
  std::size_t kindAt;
  std::size_t end;
  FolderCode record;
};

// Walks the file from its first byte; stray bytes are skipped one at a time.
// form is that of the kind-5 bodies.
// visit returns false to stop. A damaged body raises ReadError.
template <typename Visit>
void WalkCodeFile(std::string_view bytes, CodeForm form, Visit visit) {
  PackedReader in(bytes);
  while (!in.AtEnd()) {
    Entry entry;
    entry.kindAt = in.position();
    entry.kind = in.Byte();
    if (entry.kind != kKindFolder && entry.kind != kKindKept) continue;
    // Only folder records ever had the 2.00 layout; kept entries always have the current one.
    entry.record = DecodeFolderCode(in, entry.kind == kKindFolder ? form : CodeForm::Current);
    entry.end = in.position();
    if (!visit(entry)) return;
  }
}

std::string ReadCodeFile(const std::string& programDirectory) {
  return ReadProgramFile(CodeFilePath(programDirectory), WhenMissing::Create);
}

// One parse of Code.lst: its kind-5 records in file order, the first record
// of each folder, and the error of a damaged tail that stopped the walk.
struct CodeFileSnapshot {
  std::string programDirectory;
  FileIdentity identity;
  std::vector<std::pair<std::int32_t, FolderCode>> folders;  // 1-based body position, record
  std::unordered_map<std::string, std::size_t> firstOf;      // path with its slash -> index in folders
  std::exception_ptr damage;
};

// The last parse, so that a run's look-up of every folder costs one fstat
// instead of a read of the whole file from its start.
std::mutex lastSnapshotMutex;
std::shared_ptr<const CodeFileSnapshot> lastSnapshot;

std::shared_ptr<const CodeFileSnapshot> CurrentSnapshot(const std::string& programDirectory) {
  const std::string path = CodeFilePath(programDirectory);
  // One lstat tells an unchanged file; it follows no link, and a link or
  // anything else in the file's place differs from the regular file parsed,
  // so the open below judges it.
  {
    struct stat st {};
    std::lock_guard lock(lastSnapshotMutex);
    if (lastSnapshot && lastSnapshot->programDirectory == programDirectory && fs().Lstat(path.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode) && lastSnapshot->identity == IdentityOf(st))
      return lastSnapshot;
  }
  Fd fd = OpenProgramFile(path, O_RDONLY, WhenMissing::Create);
  struct stat st {};
  if (fs().Fstat(fd.get(), &st) < 0) ThrowPlatformError(errno);
  // Every writer renames a new file in (new inode) or appends (new size).
  FileIdentity identity = IdentityOf(st);
  const std::string bytes = ReadAll(fd.get());
  fd.Close();
  // Written to while it was read: good for this call, never taken as the file's state.
  if (static_cast<std::int64_t>(bytes.size()) != identity.size) identity.size = -1;

  auto snapshot = std::make_shared<CodeFileSnapshot>();
  snapshot->programDirectory = programDirectory;
  snapshot->identity = identity;
  try {
    WalkCodeFile(bytes, CodeForm::Current, [&](Entry& entry) {
      if (entry.kind != kKindFolder) return true;
      snapshot->firstOf.try_emplace(WithTrailingSlash(entry.record.path), snapshot->folders.size());
      // The body starts right after the kind byte; positions count from 1.
      snapshot->folders.emplace_back(static_cast<std::int32_t>(entry.kindAt + 2), std::move(entry.record));
      return true;
    });
  } catch (const QuillError& e) {
    if (e.kind() != ErrorKind::ReadError) throw;
    // The records before the damage stay readable; whatever reads past it fails as it did.
    snapshot->damage = std::current_exception();
  }
  std::lock_guard lock(lastSnapshotMutex);
  lastSnapshot = snapshot;
  return snapshot;
}

}  // namespace

std::string CodeFilePath(const std::string& programDirectory) {
  return JoinPath(programDirectory, "Code.lst");
}

std::string CodeScratchPath(const std::string& programDirectory) {
  return JoinPath(programDirectory, "Code.tmp");
}

bool SameFolder(const std::string& a, const std::string& b) {
  return WithTrailingSlash(a) == WithTrailingSlash(b);
}

namespace {
std::vector<std::string> PathsOf(const CodeFileSnapshot& snapshot) {
  std::vector<std::string> paths;
  paths.reserve(snapshot.folders.size());
  for (const auto& [position, record] : snapshot.folders) paths.push_back(record.path);
  return paths;
}
}  // namespace

std::vector<std::string> ReadFolderList(const std::string& programDirectory) {
  const auto snapshot = CurrentSnapshot(programDirectory);
  if (snapshot->damage) std::rethrow_exception(snapshot->damage);
  return PathsOf(*snapshot);
}

ReadableFolders ReadFolderListUpToDamage(const std::string& programDirectory) {
  const auto snapshot = CurrentSnapshot(programDirectory);
  ReadableFolders readable{PathsOf(*snapshot), {}};
  if (snapshot->damage) {
    try {
      std::rethrow_exception(snapshot->damage);
    } catch (const QuillError& e) {
      readable.damage = e.message();
    }
  }
  return readable;
}

std::optional<FoundFolderCode> FindFolderCode(const std::string& programDirectory, const std::string& folder) {
  const auto snapshot = CurrentSnapshot(programDirectory);
  const auto found = snapshot->firstOf.find(WithTrailingSlash(folder));
  if (found != snapshot->firstOf.end()) {
    const auto& [position, record] = snapshot->folders[found->second];
    return FoundFolderCode{position, record};
  }
  if (snapshot->damage) std::rethrow_exception(snapshot->damage);
  return std::nullopt;
}

FolderCode ReadFolderCode(const std::string& programDirectory, const std::string& folder) {
  std::optional<FoundFolderCode> found = FindFolderCode(programDirectory, folder);
  if (!found) ThrowInvalidArgument();
  return std::move(found->record);
}

void AppendFolderCode(const std::string& programDirectory, const FolderCode& record, CodeForm form) {
  PackedWriter out;
  out.Byte(kKindFolder);
  EncodeFolderCode(out, record, form);  // a refused text raises here, before the file is touched

  Fd fd = OpenProgramFile(CodeFilePath(programDirectory), O_WRONLY | O_APPEND, WhenMissing::Create);
  struct stat st {};
  if (fs().Fstat(fd.get(), &st) < 0) ThrowPlatformError(errno);
  try {
    WriteAll(fd.get(), out.bytes());
    if (fs().Fsync(fd.get()) < 0) ThrowPlatformError(errno);
  } catch (...) {
    // A half-written record would make every later reader fail: cut it off again.
    fs().Ftruncate(fd.get(), st.st_size);
    throw;
  }
  fd.Close();
}

void RewriteCodeFile(const std::string& programDirectory, const CodeRewrite& rewrite) {
  const std::string bytes = ReadCodeFile(programDirectory);
  PackedWriter out;
  // The whole old file is read before anything is written: a damaged tail
  // raises here and Code.lst stays as it was, no record lost.
  WalkCodeFile(bytes, rewrite.readForm, [&](Entry& entry) {
    if (entry.kind == kKindKept) {
      out.Raw(std::string_view(bytes).substr(entry.kindAt, entry.end - entry.kindAt));
    } else if (rewrite.keep(entry.record)) {
      out.Byte(kKindFolder);
      EncodeFolderCode(out, entry.record);
    }
    return true;
  });
  for (const FolderCode& record : rewrite.append) {
    out.Byte(kKindFolder);
    EncodeFolderCode(out, record);
  }
  ReplaceFileAtomically(CodeFilePath(programDirectory), CodeScratchPath(programDirectory), out.bytes());
}

void RemoveFolderCode(const std::string& programDirectory, const std::string& folder) {
  CodeRewrite rewrite;
  rewrite.keep = [&](const FolderCode& record) { return !SameFolder(record.path, folder); };
  RewriteCodeFile(programDirectory, rewrite);
}

void SaveFolderCode(const std::string& programDirectory, const FolderCode& record) {
  CodeRewrite rewrite;
  rewrite.keep = [&](const FolderCode& kept) { return !SameFolder(kept.path, record.path); };
  rewrite.append.push_back(record);
  RewriteCodeFile(programDirectory, rewrite);
}

}  // namespace quill
