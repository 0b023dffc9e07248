#include "platform/file_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/name_order.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"
#include "platform/text_chars.h"

namespace quill {

namespace {

bool IsDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

// "." and ".." carry the directory bit only, as the original platform reports them.
bool IsHiddenName(std::string_view name) { return !name.empty() && name[0] == '.' && !IsDotOrDotDot(name); }


// "*" any run, "?" one character, everything else itself without regard to ASCII case.
bool GlobMatch(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += CharLength(name, n);
    } else if (p < pattern.size() && AsciiLowerChar(pattern[p]) == AsciiLowerChar(name[n])) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      // Let the last "*" swallow one more character and try again from there.
      p = starP + 1;
      starN += CharLength(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Splits a listing target into its folder and its last component.
void SplitTarget(const std::string& target, std::string& folder, std::string& pattern) {
  folder = FolderOrDot(target);
  pattern = SplitPath(target).name;
}

bool IsRootFolder(const std::string& folder) {
  return !folder.empty() && folder.find_first_not_of('/') == std::string::npos;
}

// Reads every entry of an open directory through the seam, calling visit(entry)
// for each except "." and "..". Takes over fd. Raises when reading fails midway.
template <typename Visit>
void ForEachEntry(int fd, Visit visit) {
  DIR* dir = fs().FdOpenDir(fd);
  if (!dir) {
    const int err = errno;
    fs().Close(fd);
    ThrowPlatformError(err);
  }
  for (;;) {
    errno = 0;
    struct dirent* entry = fs().ReadDir(dir);
    if (!entry) {
      const int err = errno;
      fs().CloseDir(dir);
      if (err != 0) ThrowPlatformError(err);
      return;
    }
    if (IsDotOrDotDot(entry->d_name)) continue;
    try {
      visit(*entry);
    } catch (...) {
      fs().CloseDir(dir);
      throw;
    }
  }
}

// Whether an entry is a directory (and not a link): d_type when the file system
// gives it, one fstatat without following otherwise. A vanished entry is no
// directory; *gone tells the caller so.
bool EntryIsDirectory(int dirFd, const struct dirent& entry, bool* gone = nullptr) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat st;
  if (fs().FstatAt(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) < 0) {
    if (gone) *gone = true;
    return false;
  }
  return S_ISDIR(st.st_mode);
}

void SortNames(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NameLess(a, b); });
}

std::vector<std::string> ListOne(const struct stat& st, const std::string& name, ListingFilter filter) {
  if (S_ISDIR(st.st_mode) && !filter.directories) return {};
  if (IsHiddenName(name) && !filter.hidden) return {};
  return {name};
}

}  // namespace

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool WildcardNameMatch(std::string_view name, std::string_view pattern) {
  if (GlobMatch(name, pattern)) return true;
  // A trailing ".*" also matches a name without a dot, so "*.*" matches everything.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return GlobMatch(name, pattern.substr(0, pattern.size() - 2));
  return false;
}

std::vector<std::string> ListMatching(const std::string& target, ListingFilter filter) {
  if (target.empty()) return {};
  std::string folder, pattern;
  SplitTarget(target, folder, pattern);
  if (pattern.empty()) pattern.push_back('*');  // a folder given with its "/" lists everything
  const bool literal = !HasWildcard(pattern);
  if (literal) {
    // A plain name is one lookup; only a name missing in that exact case costs
    // a scan, which finds it in any case as the listing rule wants.
    struct stat st;
    if (fs().Lstat(target.c_str(), &st) == 0) return ListOne(st, pattern, filter);
    if (errno != ENOENT) return {};
  }

  const int fd = fs().Open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return {};
  std::vector<std::string> names;
  ForEachEntry(fd, [&](const struct dirent& entry) {
    std::string_view name(entry.d_name);
    if (IsHiddenName(name) && !filter.hidden) return;
    if (!WildcardNameMatch(name, pattern)) return;
    if (!filter.directories) {
      bool gone = false;
      if (EntryIsDirectory(fd, entry, &gone) || gone) return;
    }
    names.emplace_back(name);
  });
  SortNames(names);
  if (filter.directories && !literal && !IsRootFolder(folder)) {
    std::vector<std::string> dots;
    for (const char* dot : {".", ".."})
      if (WildcardNameMatch(dot, pattern)) dots.emplace_back(dot);
    names.insert(names.begin(), dots.begin(), dots.end());
  }
  return names;
}

std::vector<DirectoryEntry> SearchDirectory(const std::string& folder) {
  if (folder.empty()) return {};
  const int fd = fs().Open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return {};
  struct stat self;
  if (fs().Fstat(fd, &self) < 0) {
    fs().Close(fd);
    return {};
  }
  std::vector<DirectoryEntry> entries;
  ForEachEntry(fd, [&](const struct dirent& entry) {
    DirectoryEntry e{entry.d_name, false, false};
    // Only directories need a stat: their device tells a mount point.
    if (entry.d_type == DT_DIR || entry.d_type == DT_UNKNOWN) {
      struct stat st;
      if (fs().FstatAt(fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) < 0) return;  // vanished
      e.isDirectory = S_ISDIR(st.st_mode);
      e.isOtherFileSystem = e.isDirectory && st.st_dev != self.st_dev;
    }
    entries.push_back(std::move(e));
  });
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return NameLess(a.name, b.name); });
  if (!IsRootFolder(folder)) {
    entries.insert(entries.begin(), {DirectoryEntry{".", true, false}, DirectoryEntry{"..", true, false}});
  }
  return entries;
}

FileFacts GetFileFacts(const std::string& path) {
  struct stat st;
  if (fs().Lstat(path.c_str(), &st) < 0) ThrowPlatformError(errno);
  return FactsOf(st, SplitPath(WithoutTrailingSlashes(path)).name);
}

FileFacts FactsOf(const struct stat& st, std::string_view name) {
  FileFacts facts{};
  facts.length = static_cast<std::int64_t>(st.st_size);
  facts.modified = OleDateFromTime(st.st_mtim.tv_sec);
  facts.isDirectory = S_ISDIR(st.st_mode);
  if (!(st.st_mode & S_IWUSR)) facts.attributes |= kAttrReadOnly;
  if (IsHiddenName(name)) facts.attributes |= kAttrHidden;
  if (facts.isDirectory) facts.attributes |= kAttrDirectory;
  return facts;
}

}  // namespace quill
