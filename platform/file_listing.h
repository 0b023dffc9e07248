#pragma once
// Directory listings and file facts with the semantics the system was built
// for: names matched without regard to ASCII case, "*.*" matches every name,
// dot-files are hidden, symbolic links are files and never followed, results
// sorted by NameLess (platform/name_order.h), "." and ".." first when directories are
// asked for (but never for "/").
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>


namespace quill {

// Attribute bits, as the files store them.
constexpr std::uint8_t kAttrReadOnly = 1;
constexpr std::uint8_t kAttrHidden = 2;
constexpr std::uint8_t kAttrSystem = 4;  // never set on this platform
constexpr std::uint8_t kAttrDirectory = 16;

// Which entries a listing includes besides ordinary visible files.
struct ListingFilter {
  bool hidden = false;       // dot-files
  bool system = false;       // accepted for symmetry; no entry is a system entry
  bool directories = false;  // directories too (and "." and ".." first)
};

// The wildcard file listing: target is a path whose last component may hold the
// wildcards "*" and "?" (the file system's rule, not the pattern match of the
// instructions). A target ending in "/" lists the folder's contents (as "*").
// A target without wildcards names one entry: it yields that entry's own name
// when it exists and passes the filter (one lstat, no scan; the name is
// matched exactly). "." and ".." come first only when they match the pattern.
// Returns bare names. A folder that does not exist or cannot be opened yields
// nothing; a read that fails midway raises the platform error rather than
// return a listing that silently lacks entries.
std::vector<std::string> ListMatching(const std::string& target, ListingFilter filter);

// The directory search over all entries of a folder (pattern folder + "*"),
// hidden and system entries included, "." and ".." first except for "/",
// sorted like ListMatching. Missing or unopenable folders yield nothing; a
// read failing midway raises. Only directories are stat'ed (for st_dev).
struct DirectoryEntry {
  std::string name;
  bool isDirectory;  // a directory and not a symbolic link
  bool isOtherFileSystem;  // a directory that is a mount point (another st_dev)
};
std::vector<DirectoryEntry> SearchDirectory(const std::string& folder);

// The file system's wildcard rule for one name (ASCII case ignored, "*" any
// run, "?" one character (a whole UTF-8 sequence), a pattern ending in ".*"
// also matches a name without a dot).
bool WildcardNameMatch(std::string_view name, std::string_view pattern);
// Whether a listing target's last component holds "*" or "?".
bool HasWildcard(std::string_view text);

// Facts of one entry, taken with lstat (a link's own; a path ending in "/"
// names what a link points to, as POSIX has it). Raises the platform error.
struct FileFacts {
  std::int64_t length;
  double modified;            // OLE date at whole seconds, local time
  std::uint8_t attributes;    // kAttr* bits
  bool isDirectory;           // directory and not a link
};
FileFacts GetFileFacts(const std::string& path);
// The same facts from a stat already made of the entry called name.
FileFacts FactsOf(const struct stat& st, std::string_view name);


}  // namespace quill
