#pragma once
#include <cstdint>
#include <string>

namespace quill {

// 1-based position of the last (possibly overlapping) occurrence; 0 for none.
std::int32_t LastPosition(const std::string& text, const std::string& needle);
// A listing of the path with hidden, system and directory entries yields a
// name, and the path is a directory (not a link).
bool IsExistingFolder(const std::string& path);
// $TMPDIR, else /tmp, ending in "/"; empty when longer than 255 bytes.
std::string TempFolderPath();
// Deletes the file, or every file matching its "*"/"?" last component;
// every failure is ignored.
void DeleteQuietly(const std::string& path);

}  // namespace quill
