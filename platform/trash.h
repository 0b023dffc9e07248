#pragma once
// Moving a file into the desktop's trash instead of deleting it, as the
// freedesktop.org trash layout has it: the home trash for files on its mount,
// $topdir/.Trash/$uid or $topdir/.Trash-$uid for files on other mounts. The
// .trashinfo is written first (O_EXCL reserves the name), then the file is
// moved with renameat from its parent's descriptor, so no link can redirect
// the move. A file without a usable trash stays where it is.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace quill {

struct TrashOutcome {
  bool moved = false;
  // Why the file stayed, when it did (a log message).
  std::string message;
  // Where it went, when it was moved: the trash folder and the name used in
  // its files/ and info/ folders.
  std::string trashFolder;
  std::string trashedName;
};

// "Path=" and "DeletionDate=" of a .trashinfo: the path percent-encoded (all
// but unreserved characters and "/"), the date in local time.
std::string TrashInfoText(const std::string& originalPath, std::time_t deletedAt);

// The rule every folder of a trash passes before a file goes in (or, for a
// restore, comes out): the data home that holds the home trash, the trash
// folder, its files/ and info/ must be folders of uid's own that nobody else
// may write to; else another user could read, keep or swap what goes there.
// "" when the folder open as fd passes; else why not, as a log stores it.
std::string TrashFolderRefusal(int fd, const std::string& shownPath, uid_t uid);

class Trash {
 public:
  // dataHome: $XDG_DATA_HOME (or ~/.local/share), which holds the home trash
  // "Trash"; uid: the user whose trash folders are used and created.
  Trash(std::string dataHome, uid_t uid);
  // From the environment: XDG_DATA_HOME when absolute, else $HOME/.local/share.
  static Trash ForCurrentUser();
  // A trash that only looks: no folder of it is made (a restore, or a look
  // before one, finds a missing trash empty instead of creating it).
  Trash& LookOnly() {
    create_ = false;
    return *this;
  }

  // Moves the entry name of the directory open as parentFd (whose path, as the
  // caller reached it, is parentPath) into the trash of its mount. Never
  // deletes: a failure leaves the entry where it was and says why.
  TrashOutcome MoveToTrash(int parentFd, const std::string& parentPath, const std::string& name);

  // The trash of a mount, opened once and checked by TrashFolderRefusal.
  struct Place {
    std::string folder;  // for messages and the outcome
    Fd files, info;
    std::string problem;  // set when the mount has no usable trash
    dev_t filesDev = 0, infoDev = 0;
    ino_t filesIno = 0, infoIno = 0;
  };
  // The trash that the files of the directory open as parentFd go to: what
  // a move uses, and where a restore takes them back from.
  const Place* PlaceOf(int parentFd, const std::string& parentPath);

 private:
  Place& PlaceFor(int parentFd, const std::string& parentPath, std::uint64_t mountId);
  std::optional<std::uint64_t> HomeMount();
  Place OpenHomeTrash();
  Place OpenTopdirTrash(int parentFd, const std::string& parentPath, std::uint64_t mountId);
  // The trash folder name below parentFd with its files/ and info/, into place.
  void OpenFiles(Place& place, int parentFd, const std::string& name) const;
  Fd OpenFolder(int dirfd, const std::string& name, const std::string& shownPath, std::string& problem) const;

  std::string dataHome_;
  uid_t uid_;
  bool create_ = true;
  std::optional<std::uint64_t> homeMount_;
  std::map<std::uint64_t, Place> places_;  // by mount id, opened once
};

}  // namespace quill
