#include "platform/trash.h"

#include <fcntl.h>
#include <linux/stat.h>
#include <stdio.h>  // RENAME_NOREPLACE
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/owner_trust.h"
#include "platform/path_rules.h"
#include "platform/program_directory.h"

namespace quill {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;
constexpr std::size_t kNameMax = 255;
constexpr char kInfoSuffix[] = ".trashinfo";
constexpr int kMostNumbered = 10000;

// A problem of the trash, as the file's log record gives it.
std::string Why(const std::string& reason) { return JapaneseText(MessageId::TrashFailed, reason); }
std::string NotWritable(const std::string& path, const std::string& reason) {
  return JapaneseText(MessageId::TrashNotWritable, path, reason);
}
std::string NoTrash(int err) { return std::string(StoredText(MessageId::TrashMissing)) + ": " + ErrorText(err); }

struct MountFacts {
  std::uint64_t mountId = 0;
  bool mountRoot = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

// Mount identity of an open directory (or of name below it). Mounts are told
// apart by mount id; a kernel without it falls back to the device number.
std::optional<MountFacts> FactsOf(int dirfd, const char* name, int flags) {
  struct statx stx {};
  if (fs().Statx(dirfd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID, &stx) != 0)
    return std::nullopt;
  MountFacts facts;
  facts.dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
  facts.ino = stx.stx_ino;
  facts.mountId = (stx.stx_mask & STATX_MNT_ID) ? stx.stx_mnt_id : facts.dev;
  facts.mountRoot = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                    (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
  return facts;
}

std::optional<MountFacts> FactsOfFd(int fd) { return FactsOf(fd, "", AT_EMPTY_PATH); }

// The reason a folder of the trash cannot be used, from the errno of opening
// it: O_NOFOLLOW | O_DIRECTORY answers ENOTDIR for a link as for a file.
std::string OpenProblem(int dirfd, const char* name, const std::string& path, int err) {
  struct stat st {};
  if (err == ELOOP || (err == ENOTDIR && fs().FstatAt(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)))
    return JapaneseText(MessageId::TrashIsLink, path);
  if (err == ENOTDIR) return JapaneseText(MessageId::TrashNotFolder, path);
  return NotWritable(path, ErrorText(err));
}

// Opens the folder name below dirfd, creating it with mode 0700 when missing;
// never through a link, and only a folder of uid's that nobody else may
// write to. Sets problem and returns an invalid Fd on failure.
Fd OpenOrCreateFolder(int dirfd, const std::string& name, const std::string& shownPath, uid_t uid,
                      std::string& problem, bool create = true) {
  if (create && fs().MkdirAt(dirfd, name.c_str(), 0700) != 0 && errno != EEXIST) {
    const int err = errno;
    // A link or a file under the name answers EEXIST above; anything else is the mount's own refusal.
    problem = NotWritable(shownPath, ErrorText(err));
    return Fd();
  }
  const int fd = fs().OpenAt(dirfd, name.c_str(), kDirFlags);
  if (fd < 0) {
    // A trash that is only looked at and is not there holds nothing.
    problem = !create && errno == ENOENT ? std::string(StoredText(MessageId::TrashMissing))
                                         : OpenProblem(dirfd, name.c_str(), shownPath, errno);
    return Fd();
  }
  Fd folder(fd);
  problem = TrashFolderRefusal(folder.get(), shownPath, uid);
  return problem.empty() ? std::move(folder) : Fd();
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

// Cuts text to at most size bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t size) {
  if (text.size() <= size) return text;
  std::size_t end = size;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The name tried for the nth time: "name", then "stem.2.ext", "stem.3.ext", ...,
// short enough that its .trashinfo still fits a file name.
std::string CandidateName(const std::string& name, int n) {
  const std::size_t room = kNameMax - (sizeof kInfoSuffix - 1);
  if (n == 1) {
    if (name.size() <= room) return name;
    return CutUtf8(name, room);
  }
  const auto dot = name.rfind('.');
  const bool hasExt = dot != std::string::npos && dot > 0 && name.size() - dot <= 16;
  const std::string ext = hasExt ? name.substr(dot) : "";
  const std::string stem = hasExt ? name.substr(0, dot) : name;
  const std::string number = "." + std::to_string(n);
  return CutUtf8(stem, room - number.size() - ext.size()) + number + ext;
}

// The folder that is `levels` folders above path, for messages only.
std::string Ancestor(std::string path, int levels) {
  path = WithoutTrailingSlashes(path);
  for (int i = 0; i < levels; ++i) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    path.erase(slash);
  }
  return path.empty() ? "/" : path;
}

}  // namespace

std::string TrashFolderRefusal(int fd, const std::string& shownPath, uid_t uid) {
  struct stat st {};
  if (fs().Fstat(fd, &st) != 0) return NotWritable(shownPath, ErrorText(errno));
  switch (FolderDistrust(st, uid, {}).value_or(MessageId::RunDone)) {
    case MessageId::NoFolder: return JapaneseText(MessageId::TrashNotFolder, shownPath);
    // Someone else's folder under our name could read or keep what we put there.
    case MessageId::FolderOfOtherUser: return JapaneseText(MessageId::TrashNotOwned, shownPath);
    // Others could take out, or swap, what we put there.
    case MessageId::FolderOthersMayWrite: return JapaneseText(MessageId::TrashOpenToOthers, shownPath);
    default: return "";
  }
}

std::string TrashInfoText(const std::string& originalPath, std::time_t deletedAt) {
  std::string encoded;
  for (unsigned char c : originalPath) {
    if (IsUnreserved(c)) {
      encoded += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  struct tm local {};
  localtime_r(&deletedAt, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + encoded + "\nDeletionDate=" + date + "\n";
}

Trash::Trash(std::string dataHome, uid_t uid) : dataHome_(WithoutTrailingSlashes(dataHome)), uid_(uid) {}

Trash Trash::ForCurrentUser() {
  return Trash(DataHome(), fs().GetUid());
}

Fd Trash::OpenFolder(int dirfd, const std::string& name, const std::string& shownPath, std::string& problem) const {
  return OpenOrCreateFolder(dirfd, name, shownPath, uid_, problem, create_);
}

void Trash::OpenFiles(Place& place, int parentFd, const std::string& name) const {
  Fd trash = OpenFolder(parentFd, name, place.folder, place.problem);
  if (!trash.valid()) return;
  place.files = OpenFolder(trash.get(), "files", JoinPath(place.folder, "files"), place.problem);
  if (place.files.valid()) place.info = OpenFolder(trash.get(), "info", JoinPath(place.folder, "info"), place.problem);
}

Trash::Place Trash::OpenHomeTrash() {
  Place place;
  place.folder = JoinPath(dataHome_, "Trash");
  // The data folder is the user's own choice and may pass through links; it
  // is created (0700 for every missing part) as the layout asks.
  for (std::size_t at = 1; at <= dataHome_.size(); ++at) {
    if (at != dataHome_.size() && dataHome_[at] != '/') continue;
    const std::string part = dataHome_.substr(0, at);
    if (create_ && fs().Mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      place.problem = NotWritable(part, ErrorText(errno));
      return place;
    }
  }
  const int home = fs().Open(dataHome_.c_str(), O_PATH | O_DIRECTORY);
  if (home < 0) {
    place.problem = OpenProblem(AT_FDCWD, dataHome_.c_str(), dataHome_, errno);
    return place;
  }
  Fd homeFd(home);
  // The environment names the data home, and a run may inherit another user's: only the user's own is used.
  place.problem = TrashFolderRefusal(homeFd.get(), dataHome_, uid_);
  if (!place.problem.empty()) return place;
  OpenFiles(place, homeFd.get(), "Trash");
  return place;
}

Trash::Place Trash::OpenTopdirTrash(int parentFd, const std::string& parentPath, std::uint64_t mountId) {
  Place place;
  // Walk up by ".." from the parent's descriptor to the root of its mount:
  // no path is resolved again, and ".." is never a link.
  int fd = fs().OpenAt(parentFd, ".", O_PATH | O_DIRECTORY);
  if (fd < 0) {
    place.problem = NoTrash(errno);
    return place;
  }
  Fd top(fd);
  int levels = 0;
  for (;;) {
    auto here = FactsOfFd(top.get());
    if (!here) {
      place.problem = NoTrash(errno);
      return place;
    }
    if (here->mountRoot) break;
    const int upFd = fs().OpenAt(top.get(), "..", O_PATH | O_DIRECTORY);
    if (upFd < 0) {
      place.problem = NoTrash(errno);
      return place;
    }
    Fd up(upFd);
    auto above = FactsOfFd(up.get());
    if (!above || above->mountId != mountId || (above->dev == here->dev && above->ino == here->ino)) break;
    top = std::move(up);
    ++levels;
  }
  const std::string uid = std::to_string(uid_);
  const std::string shownTop = Ancestor(parentPath, levels);

  // $topdir/.Trash/$uid: only in a shared .Trash that is a real folder with
  // the sticky bit (so no other user can swap the $uid folder); else the
  // per-user $topdir/.Trash-$uid.
  const int shared = fs().OpenAt(top.get(), ".Trash", kDirFlags);
  if (shared >= 0) {
    Fd sharedFd(shared);
    struct stat st {};
    if (fs().Fstat(sharedFd.get(), &st) == 0 && (st.st_mode & S_ISVTX)) {
      Place shared;
      shared.folder = JoinPath(JoinPath(shownTop, ".Trash"), uid);
      OpenFiles(shared, sharedFd.get(), uid);
      if (shared.problem.empty()) return shared;
    }
  }

  place.folder = JoinPath(shownTop, ".Trash-" + uid);
  OpenFiles(place, top.get(), ".Trash-" + uid);
  return place;
}

std::optional<std::uint64_t> Trash::HomeMount() {
  if (homeMount_) return homeMount_;
  // The data folder may not exist yet: its nearest existing folder tells the mount.
  std::string path = dataHome_;
  for (;;) {
    if (auto facts = FactsOf(AT_FDCWD, path.c_str(), 0)) return homeMount_ = facts->mountId;
    if (errno != ENOENT) return std::nullopt;
    if (path == "/") {
      errno = ENOENT;
      return std::nullopt;
    }
    path = Ancestor(path, 1);
  }
}

Trash::Place& Trash::PlaceFor(int parentFd, const std::string& parentPath, std::uint64_t mountId) {
  auto found = places_.find(mountId);
  if (found != places_.end()) return found->second;
  const auto home = HomeMount();
  Place place;
  if (!home) {
    // Not knowing where the home trash lies must not send files to another one.
    place.problem = NotWritable(dataHome_, ErrorText(errno));
  } else {
    place = *home == mountId ? OpenHomeTrash() : OpenTopdirTrash(parentFd, parentPath, mountId);
  }
  if (place.problem.empty()) {
    struct stat st {};
    if (fs().Fstat(place.files.get(), &st) == 0) {
      place.filesDev = st.st_dev;
      place.filesIno = st.st_ino;
    }
    if (fs().Fstat(place.info.get(), &st) == 0) {
      place.infoDev = st.st_dev;
      place.infoIno = st.st_ino;
    }
  }
  return places_.emplace(mountId, std::move(place)).first->second;
}

const Trash::Place* Trash::PlaceOf(int parentFd, const std::string& parentPath) {
  const auto parent = FactsOfFd(parentFd);
  return parent ? &PlaceFor(parentFd, parentPath, parent->mountId) : nullptr;
}

TrashOutcome Trash::MoveToTrash(int parentFd, const std::string& parentPath, const std::string& name) {
  TrashOutcome outcome;
  const auto parent = FactsOfFd(parentFd);
  if (!parent) {
    outcome.message = Why(ErrorText(errno));
    return outcome;
  }
  Place& place = PlaceFor(parentFd, parentPath, parent->mountId);
  if (!place.problem.empty()) {
    outcome.message = Why(place.problem);
    return outcome;
  }
  // Trashing what lies in the trash itself would only orphan its .trashinfo.
  if ((parent->dev == place.filesDev && parent->ino == place.filesIno) ||
      (parent->dev == place.infoDev && parent->ino == place.infoIno)) {
    outcome.message = Why(std::string(StoredText(MessageId::TrashHoldsFile)));
    return outcome;
  }

  const std::string text = TrashInfoText(JoinPath(parentPath, name), clock().Now());
  const std::string infoFolder = JoinPath(place.folder, "info");
  for (int n = 1; n <= kMostNumbered; ++n) {
    const std::string candidate = CandidateName(name, n);
    const std::string infoName = candidate + kInfoSuffix;
    // The .trashinfo comes first: O_EXCL reserves the name among all programs that trash.
    const int fd = fs().OpenAt(place.info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      outcome.message = Why(NotWritable(infoFolder, ErrorText(errno)));
      return outcome;
    }
    Fd info(fd);
    try {
      WriteAll(info.get(), text);
      info.Close();
    } catch (const QuillError& e) {
      info = Fd();
      fs().UnlinkAt(place.info.get(), infoName.c_str(), 0);
      outcome.message = Why(NotWritable(infoFolder, e.what()));
      return outcome;
    }
    // RENAME_NOREPLACE: a file left in files/ without its .trashinfo is never overwritten.
    if (fs().RenameAt(parentFd, name.c_str(), place.files.get(), candidate.c_str(), RENAME_NOREPLACE) == 0) {
      outcome.moved = true;
      outcome.trashFolder = place.folder;
      outcome.trashedName = candidate;
      return outcome;
    }
    const int err = errno;
    fs().UnlinkAt(place.info.get(), infoName.c_str(), 0);
    if (err == EEXIST) continue;
    outcome.message = Why(err == EXDEV ? std::string(StoredText(MessageId::TrashMissing)) : ErrorText(err));
    return outcome;
  }
  outcome.message = Why(std::string(StoredText(MessageId::TrashNoFreeName)));
  return outcome;
}

}  // namespace quill
