/*
 * Pure string work on "/"-separated paths, where SplitPath makes the one cut that FolderOrDot and
 * FileNamePart copy their halves from.
 */
#include "platform/path_rules.h"

namespace quill {

std::string JoinPath(const std::string& dir, const std::string& name) {
  // An empty dir still gets the "/", so "" and "a" give the absolute "/a".
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string WithTrailingSlash(const std::string& path) {
  return !path.empty() && path.back() == '/' ? path : path + "/";
}

std::string_view WithoutTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

PathParts SplitPath(std::string_view path) {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {false, {}, path};
  // Both views point into the caller's bytes and must not outlive them; "a/b/" gives "a/b" and an
  // empty name.
  return {true, slash == 0 ? path.substr(0, 1) : path.substr(0, slash), path.substr(slash + 1)};
}

std::string FolderOrDot(std::string_view path) {
  const PathParts parts = SplitPath(path);
  return parts.hasFolder ? std::string(parts.folder) : std::string(".");
}

std::string FileNamePart(const std::string& path) { return std::string(SplitPath(path).name); }

}  // namespace quill
