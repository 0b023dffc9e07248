#include "support/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "support/file_flags.h"

namespace quill::testing {

namespace {

// Removes a tree that std::filesystem cannot: one deeper than PATH_MAX, or
// deeper than there are descriptors to hold a level each. One descriptor at a
// time, down by name and back up by "..", with the system's own calls, so a
// test's injected faults cannot keep it. What cannot go stays, once.
void RemoveDeepTree(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  std::vector<std::string> below;  // the folders from path down to fd
  std::set<ino_t> stuck;           // folders that keep something that cannot go
  for (;;) {
    std::string next;
    if (DIR* listing = fdopendir(dup(fd))) {
      while (const dirent* e = readdir(listing)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || stuck.contains(e->d_ino)) continue;
        if (unlinkat(fd, e->d_name, 0) == 0 || errno != EISDIR) continue;
        if (unlinkat(fd, e->d_name, AT_REMOVEDIR) == 0) continue;
        if (errno == ENOTEMPTY || errno == EEXIST) {
          next = name;
          break;
        }
      }
      closedir(listing);
    }
    if (!next.empty()) {
      const int child = openat(fd, next.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) {
        close(fd);
        fd = child;
        below.push_back(next);
        continue;
      }
      struct stat st {};
      if (fstatat(fd, next.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) stuck.insert(st.st_ino);
      continue;
    }
    if (below.empty()) break;
    const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat self {};
    fstat(fd, &self);
    close(fd);
    if (parent < 0) return;
    fd = parent;
    if (unlinkat(fd, below.back().c_str(), AT_REMOVEDIR) != 0) stuck.insert(self.st_ino);
    below.pop_back();
  }
  close(fd);
  rmdir(path.c_str());
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quilltest.XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  if (ec) RemoveDeepTree(path_);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void SetModified(const std::string& path, std::time_t when) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = when;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot set the date of " + path);
}

bool SetImmutable(const std::string& path, bool on) { return SetFileFlags(path, FS_IMMUTABLE_FL, on); }

}  // namespace quill::testing
