#pragma once
// Where a program's selection goes: Delete's entries, each a working-list
// entry in its target folder, and the DeleteSubfolders option's folders.
// The deleter keeps them as a ResultList, each entry its folder's index and
// its name, so that a tree thousands of levels deep costs memory in
// proportion to its folders, not to the square of its depth; a full path is
// built only where one is used (the entry's deletion, its log record).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/working_list.h"

namespace quill {

class ResultSink {
 public:
  virtual ~ResultSink() = default;
  virtual void Clear() = 0;
  // The entry folderWithSlash + name (the folder ends in "/"; name may hold
  // folder parts of its own).
  virtual void Add(std::string_view folderWithSlash, std::string_view name) = 0;
  // A folder, given by its full path without a trailing "/".
  void AddFolder(std::string_view folder);
};

// A WorkingList taking the full paths (the editor's preview, sorted).
class WorkingListSink : public ResultSink {
 public:
  explicit WorkingListSink(WorkingList& list) : list_(list) {}
  void Clear() override { list_.Clear(); }
  void Add(std::string_view folderWithSlash, std::string_view name) override;

 private:
  WorkingList& list_;
};

// The deleter's result list, in the order of its entries. Built by one
// thread; once built, every reading member is const and changes nothing, so
// several threads may read it at once.
class ResultList : public ResultSink {
 public:
  using FolderIndex = std::uint32_t;

  void Clear() override;
  void Add(std::string_view folderWithSlash, std::string_view name) override;

  std::size_t Count() const { return entries_.size(); }
  FolderIndex FolderOf(std::size_t k) const { return entries_[k].folder; }
  std::string_view NameOf(std::size_t k) const {
    return std::string_view(names_).substr(entries_[k].nameAt, entries_[k].nameLength);
  }
  // The folder's path with its trailing "/", as Delete was given it.
  std::string FolderPath(FolderIndex folder) const;
  // The entry's full path: FolderPath(FolderOf(k)) + NameOf(k).
  std::string Path(std::size_t k) const;
  // Every entry's full path, in order.
  std::vector<std::string> Paths() const;

 private:
  // One component of a folder path, with the "/" that follows it.
  struct Folder {
    FolderIndex parent;  // kNone for the first component
    std::uint32_t depth;
    std::size_t nameAt;
    std::uint32_t nameLength;
  };
  struct Entry {
    FolderIndex folder;
    std::uint32_t nameLength;
    std::size_t nameAt;
  };
  static constexpr FolderIndex kNone = UINT32_MAX;
  std::size_t Store(std::string_view text);
  FolderIndex Intern(std::string_view folderWithSlash);

  std::string names_;  // every name and folder component, back to back
  std::vector<Folder> folders_;
  std::vector<Entry> entries_;
  // The folder interned last, by its path: a program adds a folder's entries
  // together, and the walk goes from a folder to its neighbours.
  std::string lastPath_;
  FolderIndex last_ = kNone;
};

}  // namespace quill
