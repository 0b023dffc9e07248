#pragma once
// Taking a file back out of the desktop's trash: the entries of a trash as
// its .trashinfo files tell them, and the move back to where one came from.
// The move is renameat2(RENAME_NOREPLACE) from the trash's files/ folder to
// the original parent's descriptor, so nothing is ever overwritten and no
// link on the way can redirect it; the .trashinfo goes only after the move.
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message.h"
#include "platform/trash.h"

namespace quill {

// One entry of a trash: its name in files/ (its .trashinfo is that name with
// ".trashinfo"), the path it was moved from and when, as its .trashinfo says.
struct TrashEntry {
  std::string name;
  std::string originalPath;
  std::time_t deletedAt = 0;
};

// Path= and DeletionDate= of a .trashinfo (the path percent-decoded, the date
// read as local time); nullopt when the text is no trash info.
std::optional<TrashEntry> ParseTrashInfo(std::string_view text);

// The entries of one trash's info/ folder, read once, by the path they came from.
class TrashIndex {
 public:
  explicit TrashIndex(const Trash::Place& place);
  // The entries that came from originalPath, in no particular order.
  std::vector<const TrashEntry*> From(const std::string& originalPath) const;

 private:
  std::multimap<std::string, TrashEntry> byPath_;
};

// The file of entry in place's files/ folder, never through a link: false
// (with errno) when it is not there.
bool StatTrashed(const Trash::Place& place, const TrashEntry& entry, struct stat& st);

struct PutBackOutcome {
  bool restored = false;
  Message reason;  // why it stayed, when it did
};

// Moves entry's file back to name in the folder open as parentFd, then
// removes its .trashinfo. A name already taken there, or an entry gone from
// the trash meanwhile, leaves everything as it was and says so.
PutBackOutcome PutBack(const Trash::Place& place, const TrashEntry& entry, int parentFd, const std::string& name);

}  // namespace quill
