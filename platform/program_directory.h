#pragma once
#include <string>

namespace quill {

// The directory that holds the running executable (/proc/self/exe), without a
// trailing "/" except for "/" itself. Only the programs' entries call this;
// the core is always handed its program directory.
std::string ProgramDirectory();

// dir + "/" + name; a dir that already ends in "/" (the root) gets no second one.
std::string JoinPath(const std::string& dir, const std::string& name);

// The path with "/" appended unless it already ends in one: the folders' F.
std::string WithTrailingSlash(const std::string& path);

}  // namespace quill
