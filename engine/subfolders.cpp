#include <string>
#include <vector>

#include "engine/instruction_cells.h"
#include "engine/interpreter.h"
#include "platform/errors.h"
#include "platform/file_listing.h"

namespace quill {

namespace {

// The subfolders of one folder worth descending into, in listing order: real
// directories on the same file system, not "." or "..". The search is closed
// before the caller descends, so no descriptor stays open per level.
std::vector<std::string> ChildFolders(const std::string& folderWithSlash) {
  std::vector<std::string> children;
  for (const DirectoryEntry& entry : SearchDirectory(folderWithSlash)) {
    if (!entry.isDirectory || entry.isOtherFileSystem) continue;
    if (entry.name == "." || entry.name == "..") continue;
    children.push_back(folderWithSlash + entry.name);
  }
  return children;
}

}  // namespace

std::vector<std::string> ListSubfolders(const std::string& folder) {
  // An explicit stack instead of recursion, so a very deep tree cannot
  // exhaust the call stack. Each frame is a folder and its children still to visit.
  struct Frame {
    std::string path;
    std::vector<std::string> children;
    std::size_t next = 0;
  };
  std::vector<std::string> found;
  std::vector<Frame> stack;
  stack.push_back(Frame{folder, ChildFolders(FolderWithSlash(folder))});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.children.size()) {
      std::string child = top.children[top.next++];
      std::vector<std::string> grandChildren = ChildFolders(child + "/");
      stack.push_back(Frame{std::move(child), std::move(grandChildren)});
      continue;
    }
    // All of a folder's subfolders are in; the folder itself follows them.
    if (stack.size() > 1) found.push_back(std::move(top.path));
    stack.pop_back();
  }
  return found;
}

void AddMatchingFiles(const std::string& folderWithSlash, const std::string& pattern, WorkingList& list) {
  const ListingFilter filter{.hidden = true, .system = true, .directories = false};
  // A pattern reaching into a subfolder ("sub/*.tmp") keeps that folder part in
  // its entries: a bare name would make Delete name a file of F itself.
  const auto slash = pattern.rfind('/');
  const std::string prefix = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  for (std::string& name : ListMatching(folderWithSlash + pattern, filter)) list.Append(prefix + name);
}

void CutEntryPrefix(WorkingList& list, std::int16_t n) {
  for (std::size_t k = 0; k < list.Count(); ++k) {
    // A negative count fails at the first entry it would cut: an empty list raises nothing.
    if (n < 0) ThrowInvalidArgument();
    const auto cut = static_cast<std::size_t>(n);
    const std::string& e = list.At(k);
    list.Replace(k, e.size() <= cut ? std::string() : e.substr(cut));
  }
}

}  // namespace quill
