/*
 * Keeps a long selection of paths compactly, each entry as a folder index plus a name. Folders
 * form a tree of components linked by parent index, and all text lies back to back in names_,
 * addressed by offset because the string may move as it grows. Intern extends the tree from the
 * folder added last, and FolderPath rebuilds a path by walking the parents.
 */
#include "engine/result_list.h"

#include <cstring>

#include "platform/errors.h"

namespace quill {

void ResultSink::AddFolder(std::string_view folder) {
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string_view::npos) return Add({}, folder);
  Add(folder.substr(0, slash + 1), folder.substr(slash + 1));
}

void WorkingListSink::Add(std::string_view folderWithSlash, std::string_view name) {
  std::string path;
  path.reserve(folderWithSlash.size() + name.size());
  path.append(folderWithSlash).append(name);
  list_.Append(std::move(path));
}

void ResultList::Clear() {
  names_.clear();
  folders_.clear();
  entries_.clear();
  lastPath_.clear();
  // A leftover index would point into the folders just dropped.
  last_ = kNone;
}

std::size_t ResultList::Store(std::string_view text) {
  if (text.size() > UINT32_MAX) ThrowOutOfRange();
  const std::size_t at = names_.size();
  names_.append(text);
  return at;
}

ResultList::FolderIndex ResultList::Intern(std::string_view path) {
  if (last_ != kNone && path == lastPath_) return last_;
  // The part both paths share, up to a "/" of both.
  std::size_t shared = 0;
  // After "/a/b/c/", the path "/a/bx/" shares "/a/", so shared is 3 and keep is 2. The walk climbs
  // from depth 4 to "a/" at depth 2, and only "bx/" is stored, at depth 3.
  for (std::size_t i = 0; i < path.size() && i < lastPath_.size() && path[i] == lastPath_[i]; ++i)
    if (path[i] == '/') shared = i + 1;
  if (last_ == kNone) shared = 0;
  // Up from the last folder to the shared part, then down the new one's components.
  FolderIndex at = last_;
  std::uint32_t keep = 0;
  for (std::size_t i = 0; i < shared; ++i) keep += lastPath_[i] == '/';
  while (at != kNone && folders_[at].depth > keep) at = folders_[at].parent;
  if (keep == 0) at = kNone;
  std::size_t from = shared;
  while (from < path.size()) {
    std::size_t slash = path.find('/', from);
    if (slash == std::string_view::npos) slash = path.size() - 1;  // a folder without its "/" ends in its last part
    if (folders_.size() >= kNone) ThrowOutOfRange();
    const std::string_view component = path.substr(from, slash + 1 - from);
    const std::size_t nameAt = Store(component);
    // Only the previous path is compared, so a folder returned to after another one gets a new
    // node. Equal indexes mean the same path, but different indexes may also name the same path.
    folders_.push_back(Folder{at, at == kNone ? 1 : folders_[at].depth + 1, nameAt,
                              static_cast<std::uint32_t>(component.size())});
    at = static_cast<FolderIndex>(folders_.size() - 1);
    from = slash + 1;
  }
  lastPath_.assign(path);
  last_ = at;
  return at;
}

void ResultList::Add(std::string_view folderWithSlash, std::string_view name) {
  const FolderIndex folder = Intern(folderWithSlash);
  const std::size_t nameAt = Store(name);
  entries_.push_back(Entry{folder, static_cast<std::uint32_t>(name.size()), nameAt});
}

std::string ResultList::FolderPath(FolderIndex folder) const {
  std::size_t length = 0;
  for (FolderIndex at = folder; at != kNone; at = folders_[at].parent) length += folders_[at].nameLength;
  std::string path(length, '\0');
  // Parents are met last component first, so the path is filled from its end: for "/a/b/", "b/"
  // goes to offset 3, "a/" to 1 and "/" to 0.
  for (FolderIndex at = folder; at != kNone; at = folders_[at].parent) {
    const Folder& f = folders_[at];
    length -= f.nameLength;
    std::memcpy(path.data() + length, names_.data() + f.nameAt, f.nameLength);
  }
  return path;
}

std::string ResultList::Path(std::size_t k) const {
  std::string path = FolderPath(entries_[k].folder);
  path.append(NameOf(k));
  return path;
}

// Spells out every folder again for each entry, giving up the compact storage.
std::vector<std::string> ResultList::Paths() const {
  std::vector<std::string> paths;
  paths.reserve(entries_.size());
  for (std::size_t k = 0; k < entries_.size(); ++k) paths.push_back(Path(k));
  return paths;
}

}  // namespace quill
