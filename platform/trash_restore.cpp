/*
 * Reads a trash's .trashinfo files into an index keyed by original path, and moves a chosen file
 * back out. The index is filled once, at construction: each matching name in info/ goes through
 * ReadInfo and ParseTrashInfo, and whatever either rejects is skipped without a report. Lookups
 * then hand out pointers into that index. StatTrashed and PutBack work on the place's open
 * descriptors, not on the index, so an entry found earlier may be gone by then; the rename's errno
 * tells.
 */
#include "platform/trash_restore.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // RENAME_NOREPLACE
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/errors.h"
#include "platform/text_chars.h"

namespace quill {

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
// A .trashinfo holds a path and a date: anything much larger is not one.
constexpr off_t kMostInfoBytes = 64 * 1024;

// %n stores how many characters were read, and comparing it with the length rejects trailing text:
// "2024-03-05T10:20:30" gives 19 of 19, the same with "Z" added gives 19 of 20.
std::optional<std::time_t> LocalDate(std::string_view text) {
  struct tm local {};
  int consumed = 0;
  const std::string date(text);
  if (std::sscanf(date.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &local.tm_year, &local.tm_mon, &local.tm_mday,
                  &local.tm_hour, &local.tm_min, &local.tm_sec, &consumed) != 6 ||
      static_cast<std::size_t>(consumed) != date.size())
    return std::nullopt;
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  // A negative value lets mktime work out whether summer time applied on that date.
  local.tm_isdst = -1;
  const std::time_t t = mktime(&local);
  return t == static_cast<std::time_t>(-1) ? std::nullopt : std::optional(t);
}

// The text of the .trashinfo name in the info folder: a regular file only, never blocking.
std::optional<std::string> ReadInfo(int infoFd, const char* name) {
  const int fd = fs().OpenAt(infoFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Fd info(fd);
  struct stat st {};
  if (fs().Fstat(info.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMostInfoBytes) return std::nullopt;
  try {
    return ReadAll(info.get());
  } catch (const QuillError&) {
    return std::nullopt;
  }
}

}  // namespace

// The first usable Path and DeletionDate in the [Trash Info] group win; another group's header
// ends the reading until that one comes again. The name stays empty, since only the caller knows
// the file's name.
std::optional<TrashEntry> ParseTrashInfo(std::string_view text) {
  std::optional<std::string> path;
  std::optional<std::time_t> date;
  bool inGroup = false;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline: with 3 characters left, end is 3 and min(4, 3) removes
    // just those.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '[') {
      inGroup = line == "[Trash Info]";
      continue;
    }
    if (!inGroup) continue;
    if (line.starts_with("Path=") && !path) path = PercentDecoded(line.substr(5));
    else if (line.starts_with("DeletionDate=") && !date) date = LocalDate(line.substr(13));
  }
  if (!path || !date || path->empty()) return std::nullopt;
  return TrashEntry{"", std::move(*path), *date};
}

TrashIndex::TrashIndex(const Trash::Place& place) {
  if (!place.info.valid()) return;
  // A listing of its own: the trash keeps its descriptor, and its offset.
  const int copy = fs().Dup(place.info.get());
  if (copy < 0) return;
  // A duplicate shares its offset with the descriptor it came from, so without the rewind a second
  // listing would start where the first one ended.
  if (fs().LSeek(copy, 0, SEEK_SET) < 0) {
    fs().Close(copy);
    return;
  }
  // From here the stream owns copy and CloseDir closes it; only a failed open leaves that to this
  // code.
  DIR* dir = fs().FdOpenDir(copy);
  if (!dir) {
    fs().Close(copy);
    return;
  }
  while (const struct dirent* item = fs().ReadDir(dir)) {
    const std::string_view name = item->d_name;
    if (name.size() <= kInfoSuffix.size() || !name.ends_with(kInfoSuffix)) continue;
    std::optional<std::string> text = ReadInfo(place.info.get(), item->d_name);
    if (!text) continue;
    std::optional<TrashEntry> entry = ParseTrashInfo(*text);
    if (!entry) continue;
    // "a.txt.trashinfo" has 15 characters, less 10 for the suffix leaves "a.txt".
    entry->name = std::string(name.substr(0, name.size() - kInfoSuffix.size()));
    // Copied out first, because the entry itself is moved in the same call.
    std::string key = entry->originalPath;
    byPath_.emplace(std::move(key), std::move(*entry));
  }
  fs().CloseDir(dir);
}

// One path can have several entries, as when a file was recreated and trashed again. The pointers
// stay valid only as long as the index.
std::vector<const TrashEntry*> TrashIndex::From(const std::string& originalPath) const {
  std::vector<const TrashEntry*> found;
  const auto [first, last] = byPath_.equal_range(originalPath);
  for (auto it = first; it != last; ++it) found.push_back(&it->second);
  return found;
}

bool StatTrashed(const Trash::Place& place, const TrashEntry& entry, struct stat& st) {
  return fs().FstatAt(place.files.get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

PutBackOutcome PutBack(const Trash::Place& place, const TrashEntry& entry, int parentFd, const std::string& name) {
  PutBackOutcome outcome;
  // RENAME_NOREPLACE: whatever stands in the file's place now stays, untouched.
  if (fs().RenameAt(place.files.get(), entry.name.c_str(), parentFd, name.c_str(), RENAME_NOREPLACE) != 0) {
    // Saved at once, before building a message can change errno.
    const int err = errno;
    if (err == EEXIST) outcome.reason = Message(MessageId::RestorePlaceTaken);
    else if (err == ENOENT) outcome.reason = Message(MessageId::RestoreNotInTrash);
    else outcome.reason = Message::Data(ErrorText(err));
    return outcome;
  }
  outcome.restored = true;
  // The file is back; a .trashinfo that cannot go only leaves a stale line in the trash's list.
  fs().UnlinkAt(place.info.get(), (entry.name + std::string(kInfoSuffix)).c_str(), 0);
  return outcome;
}

}  // namespace quill
