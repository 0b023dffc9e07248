#pragma once
// A temporary folder removed with everything in it when the test ends, and
// small helpers to fill it.
#include <ctime>
#include <string>

namespace quill::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Creates parent folders as needed.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
void MakeDirs(const std::string& path);
bool Exists(const std::string& path);  // lstat succeeds
// Sets the modification time (and access time) of a path, not following links.
void SetModified(const std::string& path, std::time_t when);
// chattr +i / -i, which stops root too; false when the file system does not support it.
bool SetImmutable(const std::string& path, bool on);

}  // namespace quill::testing
