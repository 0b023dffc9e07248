#pragma once
// What the interpreter and the preview reach of a folder beyond one
// instruction: its subfolder tree, walked from one descriptor of the folder,
// its matching files, and the cut that turns full paths into paths below the
// folder.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/working_list.h"
#include "platform/safe_tree.h"

namespace quill {

// The folders one run is in, from the configured folder down to the one being
// treated. Each folder is read once: the listing that finds its subfolders is
// the one its program's GetFile matches against.
class FolderWalk {
 public:
  explicit FolderWalk(SafeTree& tree);
  SafeTree& tree() { return tree_; }

  // Visits the folder itself (top true), then, with subfolders, every folder
  // below it at any depth, each folder's subfolders before the folder itself,
  // in listing order, with its full path without a trailing "/". Never enters
  // a link, a mount point or a folder swapped after its parent was listed.
  void Walk(bool subfolders, const std::function<void(const std::string& folder, bool top)>& visit);

  // The listing of the folder at path: the walk's own when it is the folder
  // being visited (read at most once), read into scratch otherwise. A folder
  // that cannot be read lists nothing.
  const FolderListing& Listing(std::string_view path, FolderListing& scratch);

 private:
  struct Held {
    std::size_t nameLength = 0;  // of its last component in relative_
    FolderListing listing;
    bool read = false;
    std::size_t next = 0;  // the next entry to look at for a subfolder
  };
  FolderListing& Read(Held& held);

  SafeTree& tree_;
  std::vector<Held> held_;  // [0] the folder itself, then the walk's way down
  std::string relative_;    // of the deepest held folder
  std::string scratchRelative_;
};

// Every folder below folder at any depth, deepest first, as full paths
// without a trailing "/" (FolderWalk's order).
std::vector<std::string> ListSubfolders(const std::string& folder);

// Appends the names of the files of folderWithSlash + pattern, by the file
// system's wildcard rule, hidden files included and folders left out. A
// folder part of the pattern is kept in the names and resolved inside the tree.
void AddMatchingFiles(FolderWalk& walk, const std::string& folderWithSlash, const std::string& pattern,
                      WorkingList& list);
void AddMatchingFiles(const std::string& folderWithSlash, const std::string& pattern, WorkingList& list);

// Replaces every entry by the entry without its first n characters.
void CutEntryPrefix(WorkingList& list, std::int16_t n);

}  // namespace quill
