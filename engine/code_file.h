#pragma once
// Code.lst: kind byte 5 + FolderCode for each configured folder, kind 6 + a
// body of the same layout (kept, never listed), any other byte skipped.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/folder_code.h"
#include "platform/message.h"

namespace quill {

// The kind byte in front of every record of Code.lst.
enum CodeRecordKind : std::uint8_t {
  kKindFolder = 5,
  kKindKept = 6,
};

std::string CodeFilePath(const std::string& programDirectory);     // .../Code.lst
std::string CodeScratchPath(const std::string& programDirectory);  // .../Code.tmp

// Folder identity as the lookups and rewrites see it: exact bytes, with a
// trailing "/" appended to both sides where missing. Letter case counts:
// /x/Work and /x/work are two folders on a Linux file system.
bool SameFolder(const std::string& a, const std::string& b);

// Paths of the kind-5 records in file order (empty for none). A missing file
// is created empty. A truncated or damaged body raises ReadError.
std::vector<std::string> ReadFolderList(const std::string& programDirectory);
// The folder list as far as Code.lst can be read: the paths of the kind-5
// records in file order up to a damaged body, and the error of that damage
// (empty when the whole file reads). A missing file is created empty.
struct ReadableFolders {
  std::vector<std::string> paths;
  Message damage;
};
ReadableFolders ReadFolderListUpToDamage(const std::string& programDirectory);
// The first kind-5 record for folder, with the 1-based offset of its body.
struct FoundFolderCode {
  std::int32_t position;
  FolderCode record;
};
// nullopt for none; a damaged tail raises unless the record lies before it.
std::optional<FoundFolderCode> FindFolderCode(const std::string& programDirectory, const std::string& folder);
// FindFolderCode's record; InvalidArgument when there is none.
FolderCode ReadFolderCode(const std::string& programDirectory, const std::string& folder);

// Appends kind byte 5 and the record at the end of Code.lst (adding a folder).
void AppendFolderCode(const std::string& programDirectory, const FolderCode& record,
                      CodeForm form = CodeForm::Current);

// The one rewrite of Code.lst: reads its kind-5 bodies in readForm (kind-6
// bodies always have the current layout), keeps every kind-5
// record for which keep() is true (re-encoded in the current form), carries
// every kind-6 entry over unchanged, drops stray bytes, appends the records of
// append at the end, and replaces Code.lst atomically through Code.tmp. Any
// failure raises and leaves Code.lst as it was.
struct CodeRewrite {
  std::function<bool(const FolderCode&)> keep = [](const FolderCode&) { return true; };
  std::vector<FolderCode> append;
  CodeForm readForm = CodeForm::Current;
};
void RewriteCodeFile(const std::string& programDirectory, const CodeRewrite& rewrite);

// Removes every record of folder (the editor's removal).
void RemoveFolderCode(const std::string& programDirectory, const std::string& folder);
// Drops every record of record.path and appends record last (the editor's save).
void SaveFolderCode(const std::string& programDirectory, const FolderCode& record);

}  // namespace quill
