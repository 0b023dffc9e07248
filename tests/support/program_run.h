#pragma once
// Runs the built programs as a user would: a child process with its own
// environment, its output kept, ended by a deadline.
#include <sys/types.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quill::testing {

struct Ran {
  int status = -1;  // exit status; 128 + signal when killed
  std::string out, err;
};

using Env = std::map<std::string, std::string>;

// Starts argv[0] with the environment of the test plus env; with
// addressSpaceMiB, under that limit of its address space (ulimit -v).
class Child {
 public:
  Child(const std::vector<std::string>& argv, const Env& env, const std::string& scratchDir,
        std::size_t addressSpaceMiB = 0);
  ~Child();
  // Waits up to seconds; kills the child when it is still running then.
  Ran Wait(double seconds);
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string outPath_, errPath_;
};

Ran RunProgram(const std::vector<std::string>& argv, const Env& env, const std::string& scratchDir,
               double seconds = 60);

// Starts Xvfb on a free display (-displayfd) into xvfb and returns the
// display (":N"); empty when it did not start within ten seconds.
std::string StartXvfb(std::optional<Child>& xvfb, const std::string& scratchDir);

// A runtime folder of the test's own (base + "/run", 0700), for
// XDG_RUNTIME_DIR: editors of tests running side by side never meet there.
std::string PrivateRuntimeDir(const std::string& base);

// The folder of the built programs: QUILL_BIN_DIR, else bin/ of this build.
std::string BinDir();
bool IsExecutable(const std::string& path);
// The core comes along, and Quillrun with its window module.
void CopyExecutable(const std::string& from, const std::string& to);
// The Quillrun and the reader of this build, copied into programDir (made if
// missing); "" when done, else why not, for the test's skip.
std::string InstallRunAndReader(const std::string& programDir);

// A settings store holding only the version key at the current version, so
// neither program stops at an upgrade question.
void SeedStore(const std::string& configHome, const std::string& version = "210");

// Regular files and links below dir, relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& dir);

}  // namespace quill::testing
