#pragma once
// A configured folder's tree, reached from one descriptor of the folder that
// is opened once, when the tree is made: every stat, listing and deletion
// below it is made relative to that descriptor, one component at a time with
// openat(O_NOFOLLOW), so no link that appears meanwhile can redirect it and
// no path is ever too long. The folder's own path is opened once, by the
// trusted-path rule (platform/trusted_path.h): its links are followed only
// where the user or root put them; it is never resolved again.
// Nothing on another mount is reached: mounts are told apart by mount id.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/message.h"

namespace quill {

// What a file or folder is, and which mount it lies on.
struct EntryIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t mountId = 0;
  bool hasMountId = false;  // false where the kernel gives no mount id: the device decides

  bool SameObject(const EntryIdentity& other) const { return device == other.device && inode == other.inode; }
  bool SameMount(const EntryIdentity& other) const {
    if (hasMountId && other.hasMountId) return mountId == other.mountId;
    return device == other.device;
  }
};

// One stat of an entry (never following a link) with its identity.
struct EntryStat {
  struct stat st {};
  EntryIdentity id;
};

// How a step below the folder ended.
enum class TreeOutcome {
  Done,
  Missing,      // the entry, or a folder on its way, does not exist (a file in the way: ENOTDIR)
  OutsideTree,  // the path leaves the folder's tree (by "..", or through a link), or names the folder itself
  OtherMount,   // the entry, or a folder on its way, is a mount point
  Failed,       // the platform refused (no right, a name too long, ...)
};

struct TreeResult {
  TreeOutcome outcome = TreeOutcome::Done;
  int error = 0;  // the errno for Missing and Failed
  bool done() const { return outcome == TreeOutcome::Done; }
};

// One entry of a folder's listing ("." and ".." never appear), as the
// listing hands it out: the name lives in the listing.
struct ListedEntry {
  std::string_view name;
  bool isDirectory = false;   // a directory and not a link
  bool isOtherMount = false;  // a directory that is a mount point
  EntryIdentity id;           // stat'ed for directories only
};

// A folder's listing in NameLess order. A folder may hold millions of files:
// their names lie in one arena and each entry is a small fixed record, with
// an identity kept for the folders among them alone.
class FolderListing {
 public:
  class Iterator {
   public:
    using value_type = ListedEntry;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const FolderListing* listing, std::size_t at) : listing_(listing), at_(at) {}
    const ListedEntry& operator*() const { return current_ = (*listing_)[at_]; }
    const ListedEntry* operator->() const { return &**this; }
    Iterator& operator++() { return ++at_, *this; }
    Iterator operator++(int) { Iterator was = *this; ++at_; return was; }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const FolderListing* listing_ = nullptr;
    std::size_t at_ = 0;
    mutable ListedEntry current_;
  };

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear();
  ListedEntry operator[](std::size_t k) const;
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, entries_.size()}; }

  void Add(std::string_view name, bool isDirectory, bool isOtherMount, const EntryIdentity& id);
  void SortByName();

 private:
  static constexpr std::uint32_t kNoFolder = UINT32_MAX;
  struct Entry {
    std::uint32_t nameAt = 0;
    std::uint16_t nameLength = 0;
    bool isOtherMount = false;
    std::uint32_t folder = kNoFolder;  // its identity in folders_, for a directory
  };
  std::string_view NameOf(const Entry& e) const { return std::string_view(names_).substr(e.nameAt, e.nameLength); }

  std::string names_;
  std::vector<Entry> entries_;
  std::vector<EntryIdentity> folders_;
};

class SafeTree {
 public:
  // Opens folder (with or without a trailing "/"; the empty path is "/").
  // When it cannot be opened as a folder, or its path cannot be trusted,
  // opened() is false and every entry below it is missing.
  explicit SafeTree(const std::string& folder);
  SafeTree(SafeTree&&) = default;
  SafeTree& operator=(SafeTree&&) = default;

  bool opened() const { return rootFd_.valid(); }
  int openError() const { return openError_; }
  // Why the folder's own path was not trusted; empty when it was, or was missing.
  const Message& refusal() const { return refusal_; }
  // The folder with a trailing "/": every path below the folder starts with it.
  const std::string& prefix() const { return prefix_; }

  // Every path argument is prefix() followed by a relative part. Its "." and
  // ".." components are resolved one at a time (".." only over a folder that
  // is really there); a path that would climb above the folder, or names the
  // folder itself, is OutsideTree.

  // lstat of the entry; OtherMount when it is itself a mount point.
  TreeResult Stat(std::string_view path, EntryStat& out);
  // Deletes a file (or link) with unlinkat relative to its parent folder.
  TreeResult DeleteFile(std::string_view path);
  // Removes an empty folder; Failed with ENOTEMPTY when it is not empty.
  TreeResult RemoveEmptyFolder(std::string_view path);
  // What would stop DeleteFile, RemoveEmptyFolder or a move to the trash of
  // the entry at path, found without trying: an immutable or append-only
  // flag on it or on its folder, no right to write to the folder, a
  // read-only file system, a sticky folder of someone else. blocker is left
  // empty when nothing stands in the way.
  TreeResult CheckRemovable(std::string_view path, Message& blocker);
  // Whether the folder at path holds anything besides "." and "..".
  TreeResult HoldsEntries(std::string_view path, bool& holds);
  // The listing of the folder at path (prefix() itself for the folder). With
  // expected, a folder that is no longer that object (swapped meanwhile) is
  // Failed with ESTALE. A read failing midway raises the platform error.
  TreeResult List(std::string_view path, FolderListing& out, const EntryIdentity* expected = nullptr);
  // The relative part of path, its dots resolved ("" for the folder itself).
  TreeResult Relative(std::string_view path, std::string& relative);
  // The folder at a resolved relative part as the trash and the messages name
  // it: prefix() with relative, no trailing "/" but for the root.
  std::string FolderPath(std::string_view relative) const;

  // The entry at path handed, instead of deleted, to a step of the caller's
  // (the move to the trash): step gets the descriptor of the entry's parent
  // folder, that folder's path (prefix() with the resolved relative part, no
  // trailing "/" but for the root) and the entry's name.
  using ParentStep = std::function<void(int parentFd, const std::string& parentPath, const std::string& name)>;
  TreeResult AtParent(std::string_view path, const ParentStep& step);

  // The one place where an entry leaves its folder: unlinkat(parentFd, name, flags).
  static int RemoveAt(int parentFd, const char* name, int flags);

  // Stat and DeleteFile cut in two, so that the entry's own step can run on
  // another thread: Parent brings the tree to the folder that holds path (all
  // of the rules above) and hands out its descriptor, valid until the next
  // call on the tree (dup it to keep it), the entry's name and the folder's
  // relative part ("" for the folder itself). StatIn and DeleteIn touch
  // nothing of the tree but its root's identity, so several threads may call
  // them at once.
  TreeResult Parent(std::string_view path, int& parentFd, std::string& relativeFolder, std::string& name);
  // The same tree from a second descriptor of its folder, with a cursor of
  // its own: two walks through it do not drag one cursor to and fro. Not
  // opened when the descriptor cannot be had.
  SafeTree Twin() const;
  TreeResult StatIn(int parentFd, const char* name, EntryStat& out) const;
  static TreeResult DeleteIn(int parentFd, const char* name);

 private:
  SafeTree() = default;
  // Brings the cursor to the folder at relative (already resolved); on Done,
  // cursorFd() is a descriptor of it.
  TreeResult MoveTo(std::string_view relative);
  TreeResult Descend(std::string_view name);
  bool Ascend();
  void ResetToRoot();
  int cursorFd() const { return cursorFd_.valid() ? cursorFd_.get() : rootFd_.get(); }
  // Splits path into its resolved parent folder and last name.
  TreeResult Locate(std::string_view path, std::string& parent, std::string& leaf);
  TreeResult ResolveDots(std::string_view relative, std::string& out);

  std::string prefix_;
  Fd rootFd_;
  EntryIdentity rootId_;
  int openError_ = 0;
  Message refusal_;

  // The folder last worked in, kept so that the entries of one folder, and a
  // walk up or down by one level, cost one openat and no walk from the top.
  std::string cursor_;                 // relative path, "" for the folder itself
  std::vector<EntryIdentity> levels_;  // the identity of each folder on the way to it
  Fd cursorFd_;
  std::string parentScratch_, leafScratch_;
};

}  // namespace quill
