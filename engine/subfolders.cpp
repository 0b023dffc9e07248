#include "engine/subfolders.h"

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/path_rules.h"

namespace quill {

FolderWalk::FolderWalk(SafeTree& tree) : tree_(tree) { held_.emplace_back(); }

FolderListing& FolderWalk::Read(Held& held) {
  if (!held.read) {
    held.read = true;
    // A folder that cannot be opened lists nothing; a read failing midway raises.
    tree_.List(tree_.prefix() + relative_, held.listing);
  }
  return held.listing;
}

const FolderListing& FolderWalk::Listing(std::string_view path, FolderListing& scratch) {
  scratch.clear();
  if (!tree_.Relative(path, scratchRelative_).done()) return scratch;
  if (scratchRelative_ == relative_) return Read(held_.back());
  tree_.List(path, scratch);
  return scratch;
}

void FolderWalk::Walk(bool subfolders, const std::function<void(const std::string& folder, bool top)>& visit) {
  const std::string& prefix = tree_.prefix();
  visit(prefix, true);
  if (!subfolders) return;
  // An explicit stack instead of recursion, so that a very deep tree cannot
  // exhaust the call stack; each level holds its listing and its name only.
  const std::size_t bottom = held_.size();
  Read(held_.back());
  while (held_.size() >= bottom) {
    Held& top = held_.back();
    const FolderListing& entries = top.listing;
    while (top.next < entries.size()) {
      const ListedEntry e = entries[top.next];
      if (e.isDirectory && !e.isOtherMount) break;
      ++top.next;
    }
    if (top.next < entries.size()) {
      const ListedEntry child = entries[top.next++];
      const std::size_t before = relative_.size();
      if (!relative_.empty()) relative_.push_back('/');
      relative_ += child.name;
      Held next;
      next.nameLength = relative_.size() - before;
      next.read = true;
      const TreeResult r = tree_.List(prefix + relative_, next.listing, &child.id);
      // A link, another folder or a mount put in its place after its parent
      // was listed is neither walked nor listed. One gone or unreadable is
      // listed, with nothing below it.
      const bool replaced = r.outcome == TreeOutcome::OtherMount || r.outcome == TreeOutcome::OutsideTree ||
                            (r.outcome == TreeOutcome::Missing && r.error == ENOTDIR) ||
                            (r.outcome == TreeOutcome::Failed && (r.error == ESTALE || r.error == ELOOP));
      if (replaced) {
        relative_.resize(before);
        continue;
      }
      held_.push_back(std::move(next));
      continue;
    }
    if (held_.size() == bottom) break;
    // All of a folder's subfolders are in; the folder itself follows them.
    visit(prefix + relative_, false);
    relative_.resize(relative_.size() - held_.back().nameLength);
    held_.pop_back();
  }
}

std::vector<std::string> ListSubfolders(const std::string& folder) {
  SafeTree tree(folder);
  FolderWalk walk(tree);
  std::vector<std::string> found;
  walk.Walk(true, [&](const std::string& path, bool top) {
    if (!top) found.push_back(path);
  });
  return found;
}

void AddMatchingFiles(FolderWalk& walk, const std::string& folderWithSlash, const std::string& pattern,
                      WorkingList& list) {
  // A pattern reaching into a subfolder ("sub/*.tmp") keeps that folder part in
  // its entries: a bare name would make Delete name a file of F itself.
  const PathParts parts = SplitPath(pattern);
  const std::string part = pattern.substr(0, pattern.size() - parts.name.size());  // with its "/"
  // A folder given with its "/" lists everything.
  const std::string names = parts.name.empty() ? std::string(1, '*') : std::string(parts.name);
  const std::string folder = folderWithSlash + part;
  if (!HasWildcard(names)) {
    // A plain name is one look-up; only a name missing in that exact case
    // costs a scan, which finds it in any case as the listing rule wants.
    EntryStat st;
    const TreeResult r = walk.tree().Stat(folder + names, st);
    if (r.done()) {
      if (!S_ISDIR(st.st.st_mode)) list.Append(part + names);
      return;
    }
    if (r.outcome != TreeOutcome::Missing) return;
  }
  FolderListing scratch;
  for (const ListedEntry& entry : walk.Listing(folder, scratch))
    if (!entry.isDirectory && WildcardNameMatch(entry.name, names)) list.Append(part + std::string(entry.name));
}

void AddMatchingFiles(const std::string& folderWithSlash, const std::string& pattern, WorkingList& list) {
  SafeTree tree(folderWithSlash);
  FolderWalk walk(tree);
  AddMatchingFiles(walk, folderWithSlash, pattern, list);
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
