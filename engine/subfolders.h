#pragma once
// What the interpreter and the preview reach of a folder beyond one
// instruction: its subfolder tree, its matching files, and the cut that turns
// full paths into paths below the folder.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/working_list.h"

namespace quill {

// Every folder below folder at any depth, deepest first ("each folder's
// subfolders before the folder itself"), as full paths without trailing "/".
// Never descends into a symbolic link or a mount point.
std::vector<std::string> ListSubfolders(const std::string& folder);

// Appends the names of the files of folderWithSlash + pattern, by the file
// system's wildcard rule, hidden files included and folders left out.
void AddMatchingFiles(const std::string& folderWithSlash, const std::string& pattern, WorkingList& list);

// Replaces every entry by the entry without its first n characters.
void CutEntryPrefix(WorkingList& list, std::int16_t n);

}  // namespace quill
