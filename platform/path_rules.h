#pragma once
// The rules of folder paths, in one place: joining, the trailing "/", and
// cutting a path at its last "/" into folder and name. Paths are bytes and
// compared exactly; nothing here touches the file system.
#include <string>
#include <string_view>

namespace quill {

// dir + "/" + name; a dir that already ends in "/" (the root) gets no second one.
std::string JoinPath(const std::string& dir, const std::string& name);

// The path with "/" appended unless it already ends in one: the folders' F.
std::string WithTrailingSlash(const std::string& path);

// The path without its trailing "/"s; "/" itself stays "/".
std::string_view WithoutTrailingSlashes(std::string_view path);

// A path cut at its last "/". folder is what precedes it ("/" when that is
// the root's own), name what follows; a path without "/" has no folder and
// is all name.
struct PathParts {
  bool hasFolder;
  std::string_view folder;
  std::string_view name;
};
PathParts SplitPath(std::string_view path);

// The folder of a path; "." (the working folder) when it names none.
std::string FolderOrDot(std::string_view path);

// What follows the last "/"; the whole text when there is none.
std::string FileNamePart(const std::string& path);

}  // namespace quill
