#include "platform/safe_tree.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>

#include "platform/errors.h"
#include "platform/file_listing.h"
#include "platform/name_order.h"
#include "platform/path_rules.h"
#include "platform/trusted_path.h"

namespace quill {

namespace {

// Folders below the root are opened only by name from their parent and never through a link.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW;

// lstat relative to dirFd (name "" with AT_EMPTY_PATH: dirFd itself), with
// the identity. statx gives the mount id, which tells a bind mount of the
// same file system; where the kernel has no statx, or no mount id in it, the
// device number decides.
int StatAt(int dirFd, const char* name, int flags, EntryStat& out) {
  struct statx stx {};
  if (fs().Statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &stx) < 0) {
    if (errno != ENOSYS) return -1;
    if (fs().FstatAt(dirFd, name, &out.st, flags) < 0) return -1;
    out.id = EntryIdentity{out.st.st_dev, out.st.st_ino, 0, false};
    return 0;
  }
  struct stat& st = out.st;
  st = {};
  st.st_dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
  st.st_ino = stx.stx_ino;
  st.st_mode = stx.stx_mode;
  st.st_nlink = stx.stx_nlink;
  st.st_uid = stx.stx_uid;
  st.st_gid = stx.stx_gid;
  st.st_rdev = makedev(stx.stx_rdev_major, stx.stx_rdev_minor);
  st.st_size = static_cast<off_t>(stx.stx_size);
  st.st_blksize = stx.stx_blksize;
  st.st_blocks = static_cast<blkcnt_t>(stx.stx_blocks);
  st.st_atim = {stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec};
  st.st_mtim = {stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec};
  st.st_ctim = {stx.stx_ctime.tv_sec, stx.stx_ctime.tv_nsec};
  const bool hasMountId = (stx.stx_mask & STATX_MNT_ID) != 0;
  out.id = EntryIdentity{st.st_dev, st.st_ino, hasMountId ? stx.stx_mnt_id : 0, hasMountId};
  return 0;
}

TreeResult Outcome(TreeOutcome outcome, int error = 0) { return TreeResult{outcome, error}; }
TreeResult FromErrno(int error) {
  return error == ENOENT ? Outcome(TreeOutcome::Missing, error) : Outcome(TreeOutcome::Failed, error);
}

// An empty, "." or ".." component, which a plain relative path never holds.
bool NeedsResolving(std::string_view relative) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string_view part = relative.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return true;
    if (end == relative.size()) return false;
    start = end + 1;
  }
}

// The length of the longest common leading run of whole components of a and b.
std::size_t CommonFolders(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t m = 0;
  while (m < n && a[m] == b[m]) ++m;
  if (m == n && (a.size() == n || a[n] == '/') && (b.size() == n || b[n] == '/')) return n;
  const std::size_t slash = m == 0 ? std::string_view::npos : a.rfind('/', m - 1);
  return slash == std::string_view::npos ? 0 : slash;
}

// A directory stream of name below dirFd; the stream owns the descriptor.
TreeResult OpenFolder(int dirFd, const char* name, int flags, DIR*& dir) {
  const int fd = fs().OpenAt(dirFd, name, O_RDONLY | O_DIRECTORY | flags);
  if (fd < 0) return FromErrno(errno);
  dir = fs().FdOpenDir(fd);
  if (dir != nullptr) return {};
  const int err = errno;
  fs().Close(fd);
  return FromErrno(err);
}

// The next entry other than "." and ".." (nullptr at the end); an errno when the read fails.
int NextEntry(DIR* dir, const struct dirent*& entry) {
  for (;;) {
    errno = 0;
    entry = fs().ReadDir(dir);
    if (entry == nullptr) return errno;
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") return 0;
  }
}

std::size_t Depth(std::string_view relative) {
  return relative.empty() ? 0 : static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/')) + 1;
}

}  // namespace

SafeTree::SafeTree(const std::string& folder) : prefix_(WithTrailingSlash(folder.empty() ? "/" : folder)) {
  // The one time the folder's own path is resolved, through links only the user or root made.
  TrustedFolder folderFd = OpenTrustedFolder(prefix_);
  if (!folderFd.opened()) {
    openError_ = folderFd.error;
    refusal_ = std::move(folderFd.refusal);
    return;
  }
  Fd root = std::move(folderFd.fd);
  EntryStat self;
  if (StatAt(root.get(), "", AT_EMPTY_PATH, self) < 0) {
    openError_ = errno;
    return;
  }
  rootId_ = self.id;
  rootFd_ = std::move(root);
}

SafeTree SafeTree::Twin() const {
  SafeTree twin;
  twin.prefix_ = prefix_;
  twin.rootId_ = rootId_;
  twin.openError_ = openError_;
  twin.refusal_ = refusal_;
  if (opened()) {
    const int fd = fs().Dup(rootFd_.get());
    if (fd >= 0) twin.rootFd_ = Fd(fd);
    else twin.openError_ = errno;
  }
  return twin;
}

int SafeTree::RemoveAt(int parentFd, const char* name, int flags) { return fs().UnlinkAt(parentFd, name, flags); }

void SafeTree::ResetToRoot() {
  cursorFd_ = Fd();
  cursor_.clear();
  levels_.clear();
}

bool SafeTree::Ascend() {
  const int fd = fs().OpenAt(cursorFd(), "..", kFolderFlags);
  if (fd < 0) return false;
  Fd parent(fd);
  EntryStat st;
  const EntryIdentity& expected = levels_.size() >= 2 ? levels_[levels_.size() - 2] : rootId_;
  // A folder moved elsewhere meanwhile has another parent: then walk from the top instead.
  if (StatAt(parent.get(), "", AT_EMPTY_PATH, st) < 0 || !st.id.SameObject(expected)) return false;
  levels_.pop_back();
  cursor_.resize(SplitPath(cursor_).folder.size());
  cursorFd_ = levels_.empty() ? Fd() : std::move(parent);
  return true;
}

TreeResult SafeTree::Descend(std::string_view name) {
  const std::string part(name);
  const int fd = fs().OpenAt(cursorFd(), part.c_str(), kFolderFlags);
  if (fd < 0) {
    // O_NOFOLLOW | O_DIRECTORY answers ENOTDIR for a link as for a file: a
    // link leads out of the tree, a file in the way means no such entry.
    const int err = errno;
    struct stat st {};
    if ((err == ENOTDIR || err == ELOOP) && fs().FstatAt(cursorFd(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      return S_ISLNK(st.st_mode) ? Outcome(TreeOutcome::OutsideTree) : Outcome(TreeOutcome::Missing, ENOTDIR);
    return FromErrno(err);
  }
  Fd child(fd);
  EntryStat st;
  if (StatAt(child.get(), "", AT_EMPTY_PATH, st) < 0) return FromErrno(errno);
  if (!st.id.SameMount(rootId_)) return Outcome(TreeOutcome::OtherMount);
  levels_.push_back(st.id);
  if (!cursor_.empty()) cursor_.push_back('/');
  cursor_ += part;
  cursorFd_ = std::move(child);
  return {};
}

TreeResult SafeTree::MoveTo(std::string_view relative) {
  if (!opened()) return Outcome(TreeOutcome::Missing, openError_);
  if (relative == cursor_) return {};
  std::size_t common = CommonFolders(cursor_, relative);
  const std::size_t commonDepth = Depth(std::string_view(cursor_).substr(0, common));
  const std::size_t ups = levels_.size() - commonDepth;
  // Up by ".." when that is the shorter way, checked against the folders seen on the way down.
  if (ups > commonDepth) {
    ResetToRoot();
    common = 0;
  } else {
    for (std::size_t i = 0; i < ups; ++i) {
      if (!Ascend()) {
        ResetToRoot();
        common = 0;
        break;
      }
    }
  }
  std::size_t start = common == 0 ? 0 : common + 1;
  while (start < relative.size()) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const TreeResult r = Descend(relative.substr(start, end - start));
    if (!r.done()) return r;
    start = end + 1;
  }
  return {};
}

TreeResult SafeTree::ResolveDots(std::string_view relative, std::string& out) {
  out.clear();
  std::size_t start = 0;
  while (start <= relative.size()) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string_view part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (out.empty()) return Outcome(TreeOutcome::OutsideTree);
      // ".." steps back over a folder that must really be there, reached without links.
      if (TreeResult r = MoveTo(out); !r.done()) return r;
      out.resize(SplitPath(out).folder.size());
      continue;
    }
    if (!out.empty()) out.push_back('/');
    out += part;
  }
  return {};
}

TreeResult SafeTree::Relative(std::string_view path, std::string& relative) {
  // No name holds a NUL: the system call would see only the part before it.
  if (path.find('\0') != std::string_view::npos) return Outcome(TreeOutcome::Failed, EINVAL);
  if (path.size() + 1 == prefix_.size() && prefix_.compare(0, path.size(), path) == 0) {
    relative.clear();  // the folder, written without its "/"
    return {};
  }
  if (path.compare(0, prefix_.size(), prefix_) != 0) return Outcome(TreeOutcome::OutsideTree);
  const std::string_view rest = path.substr(prefix_.size());
  if (rest.empty()) {
    relative.clear();
    return {};
  }
  if (NeedsResolving(rest)) return ResolveDots(rest, relative);
  relative.assign(rest);
  return {};
}

TreeResult SafeTree::Locate(std::string_view path, std::string& parent, std::string& leaf) {
  if (TreeResult r = Relative(path, parent); !r.done()) return r;
  if (parent.empty()) return Outcome(TreeOutcome::OutsideTree);  // the folder itself
  const PathParts parts = SplitPath(parent);  // relative: never the root's "/"
  leaf.assign(parts.name);
  parent.resize(parts.folder.size());
  return MoveTo(parent);
}

TreeResult SafeTree::Stat(std::string_view path, EntryStat& out) {
  if (TreeResult r = Locate(path, parentScratch_, leafScratch_); !r.done()) return r;
  return StatIn(cursorFd(), leafScratch_.c_str(), out);
}

TreeResult SafeTree::DeleteFile(std::string_view path) {
  if (TreeResult r = Locate(path, parentScratch_, leafScratch_); !r.done()) return r;
  return DeleteIn(cursorFd(), leafScratch_.c_str());
}

TreeResult SafeTree::Parent(std::string_view path, int& parentFd, std::string& relativeFolder, std::string& name) {
  if (TreeResult r = Locate(path, relativeFolder, name); !r.done()) return r;
  parentFd = cursorFd();
  return {};
}

TreeResult SafeTree::StatIn(int parentFd, const char* name, EntryStat& out) const {
  if (StatAt(parentFd, name, AT_SYMLINK_NOFOLLOW, out) < 0) return FromErrno(errno);
  if (!out.id.SameMount(rootId_)) return Outcome(TreeOutcome::OtherMount);
  return {};
}

TreeResult SafeTree::DeleteIn(int parentFd, const char* name) {
  if (RemoveAt(parentFd, name, 0) < 0) return FromErrno(errno);
  return {};
}

std::string SafeTree::FolderPath(std::string_view relative) const {
  std::string path = prefix_;
  path.append(relative);
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

TreeResult SafeTree::AtParent(std::string_view path, const ParentStep& step) {
  if (TreeResult r = Locate(path, parentScratch_, leafScratch_); !r.done()) return r;
  step(cursorFd(), FolderPath(parentScratch_), leafScratch_);
  return {};
}

TreeResult SafeTree::CheckRemovable(std::string_view path, Message& blocker) {
  blocker = Message();
  if (TreeResult r = Locate(path, parentScratch_, leafScratch_); !r.done()) return r;
  struct statx parent {}, entry {};
  if (fs().Statx(cursorFd(), "", AT_EMPTY_PATH, STATX_BASIC_STATS, &parent) < 0) return FromErrno(errno);
  if (fs().Statx(cursorFd(), leafScratch_.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &entry) < 0)
    return FromErrno(errno);
  auto has = [](const struct statx& st, std::uint64_t attribute) {
    return (st.stx_attributes_mask & attribute) != 0 && (st.stx_attributes & attribute) != 0;
  };
  const uid_t user = fs().GetUid();
  // The order the kernel meets them in: the entry's own flags, the folder's, then the rights on the folder.
  if (has(entry, STATX_ATTR_IMMUTABLE)) {
    blocker = Message(MessageId::EntryImmutable);
  } else if (has(entry, STATX_ATTR_APPEND)) {
    blocker = Message(MessageId::EntryAppendOnly);
  } else if (has(parent, STATX_ATTR_IMMUTABLE)) {
    blocker = Message(MessageId::FolderImmutable, FolderPath(parentScratch_));
  } else if (has(parent, STATX_ATTR_APPEND)) {
    blocker = Message(MessageId::FolderAppendOnly, FolderPath(parentScratch_));
  } else if (fs().AccessAt(cursorFd(), ".", W_OK | X_OK, AT_EACCESS) < 0) {
    blocker = errno == EROFS ? Message(MessageId::ReadOnlyFileSystem)
                             : Message(MessageId::FolderNotWritable, FolderPath(parentScratch_));
  } else if ((parent.stx_mode & S_ISVTX) != 0 && user != 0 && entry.stx_uid != user && parent.stx_uid != user) {
    blocker = Message(MessageId::StickyFolder, FolderPath(parentScratch_));
  }
  return {};
}

TreeResult SafeTree::RemoveEmptyFolder(std::string_view path) {
  if (TreeResult r = Locate(path, parentScratch_, leafScratch_); !r.done()) return r;
  if (RemoveAt(cursorFd(), leafScratch_.c_str(), AT_REMOVEDIR) < 0) return FromErrno(errno);
  return {};
}

TreeResult SafeTree::HoldsEntries(std::string_view path, bool& holds) {
  holds = false;
  if (TreeResult r = Locate(path, parentScratch_, leafScratch_); !r.done()) return r;
  DIR* dir = nullptr;
  if (TreeResult r = OpenFolder(cursorFd(), leafScratch_.c_str(), O_NOFOLLOW, dir); !r.done()) return r;
  const struct dirent* entry = nullptr;
  const int err = NextEntry(dir, entry);
  holds = entry != nullptr;
  fs().CloseDir(dir);
  return err == 0 ? TreeResult{} : Outcome(TreeOutcome::Failed, err);
}

TreeResult SafeTree::List(std::string_view path, FolderListing& out, const EntryIdentity* expected) {
  out.clear();
  std::string relative;
  if (TreeResult r = Relative(path, relative); !r.done()) return r;
  if (TreeResult r = MoveTo(relative); !r.done()) return r;
  if (expected && !(levels_.empty() ? rootId_ : levels_.back()).SameObject(*expected))
    return Outcome(TreeOutcome::Failed, ESTALE);
  DIR* dir = nullptr;
  if (TreeResult r = OpenFolder(cursorFd(), ".", 0, dir); !r.done()) return r;
  const int fd = dirfd(dir);
  for (;;) {
    const struct dirent* entry = nullptr;
    if (const int err = NextEntry(dir, entry); err != 0) {
      fs().CloseDir(dir);
      ThrowPlatformError(err);
    }
    if (entry == nullptr) break;
    // Only folders need a stat: their identity, and their mount, which tells a mount point.
    if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) {
      EntryStat st;
      if (StatAt(fd, entry->d_name, AT_SYMLINK_NOFOLLOW, st) < 0) continue;  // vanished
      const bool isDirectory = S_ISDIR(st.st.st_mode);
      out.Add(entry->d_name, isDirectory, isDirectory && !st.id.SameMount(rootId_), st.id);
    } else {
      out.Add(entry->d_name, false, false, {});
    }
  }
  fs().CloseDir(dir);
  out.SortByName();
  return {};
}

void FolderListing::clear() {
  names_.clear();
  entries_.clear();
  folders_.clear();
}

ListedEntry FolderListing::operator[](std::size_t k) const {
  const Entry& e = entries_[k];
  ListedEntry listed{NameOf(e), e.folder != kNoFolder, e.isOtherMount, {}};
  if (listed.isDirectory) listed.id = folders_[e.folder];
  return listed;
}

void FolderListing::Add(std::string_view name, bool isDirectory, bool isOtherMount, const EntryIdentity& id) {
  // A name is at most NAME_MAX bytes; the arena of one folder stays far below 4 GiB.
  if (name.size() > UINT16_MAX || names_.size() + name.size() > UINT32_MAX) ThrowOutOfRange();
  Entry e;
  e.nameAt = static_cast<std::uint32_t>(names_.size());
  e.nameLength = static_cast<std::uint16_t>(name.size());
  e.isOtherMount = isOtherMount;
  if (isDirectory) {
    e.folder = static_cast<std::uint32_t>(folders_.size());
    folders_.push_back(id);
  }
  names_.append(name);
  entries_.push_back(e);
}

void FolderListing::SortByName() {
  std::sort(entries_.begin(), entries_.end(),
            [this](const Entry& a, const Entry& b) { return NameLess(NameOf(a), NameOf(b)); });
}

}  // namespace quill
