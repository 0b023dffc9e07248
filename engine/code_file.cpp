#include "engine/code_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"
#include "platform/program_directory.h"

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
  return ReadFileCreatingIt(CodeFilePath(programDirectory));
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

std::vector<std::string> ReadFolderList(const std::string& programDirectory) {
  const std::string bytes = ReadCodeFile(programDirectory);
  std::vector<std::string> paths;
  WalkCodeFile(bytes, CodeForm::Current, [&](Entry& entry) {
    if (entry.kind == kKindFolder) paths.push_back(std::move(entry.record.path));
    return true;
  });
  return paths;
}

namespace {
// The first kind-5 record of folder, with its 1-based body position.
std::optional<std::pair<std::int32_t, FolderCode>> FindRecord(const std::string& programDirectory,
                                                              const std::string& folder) {
  const std::string bytes = ReadCodeFile(programDirectory);
  std::optional<std::pair<std::int32_t, FolderCode>> found;
  WalkCodeFile(bytes, CodeForm::Current, [&](Entry& entry) {
    if (entry.kind != kKindFolder || !SameFolder(entry.record.path, folder)) return true;
    // The body starts right after the kind byte; positions count from 1.
    found.emplace(static_cast<std::int32_t>(entry.kindAt + 2), std::move(entry.record));
    return false;
  });
  return found;
}
}  // namespace

std::int32_t FindFolderCode(const std::string& programDirectory, const std::string& folder) {
  auto found = FindRecord(programDirectory, folder);
  return found ? found->first : 0;
}

FolderCode ReadFolderCode(const std::string& programDirectory, const std::string& folder) {
  auto found = FindRecord(programDirectory, folder);
  if (!found) ThrowInvalidArgument();
  return std::move(found->second);
}

std::vector<std::string> ListToArray(const std::vector<std::string>& list) { return list; }

void AppendFolderCode(const std::string& programDirectory, const FolderCode& record, CodeForm form) {
  PackedWriter out;
  out.Byte(kKindFolder);
  EncodeFolderCode(out, record, form);  // a refused text raises here, before the file is touched

  Fd fd = OpenOrThrow(CodeFilePath(programDirectory), O_WRONLY | O_CREAT | O_APPEND, 0644);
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
