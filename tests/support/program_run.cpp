/*
 * Starts programs as child processes, collects what they print and prepares the folders and
 * settings they run with. A Child sends its output to files in the scratch folder; Wait reaps it,
 * reads those files and clears the pid, which leaves the destructor nothing to do. A child that
 * was never waited for is ended by the destructor instead. RunProgram joins both steps, while
 * StartXvfb leaves the server running in the caller's Child.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace quill::testing {

namespace {
// Numbers the children across the whole test process, so several can share a scratch folder
// without overwriting each other's output.
int Counter() {
  static int n = 0;
  return ++n;
}
}  // namespace

Child::Child(const std::vector<std::string>& argv, const Env& env, const std::string& scratchDir,
             std::size_t addressSpaceMiB) {
  const int n = Counter();
  outPath_ = scratchDir + "/child" + std::to_string(n) + ".out";
  errPath_ = scratchDir + "/child" + std::to_string(n) + ".err";
  Env merged;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Splits at the first '=', so a value may hold more of them: "A=b=c" gives the key A and the
    // value "b=c".
    const auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Comes after the inherited variables, so that env wins where both set a name.
  for (const auto& [k, v] : env) merged[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : merged) envStrings.push_back(k + "=" + v);
  // These point into the strings of envStrings and argCopy, so both vectors must be complete
  // before the pointers are taken and stay unchanged until the program has started. The null
  // pointers mark the ends of the lists.
  std::vector<char*> envp, args;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (std::string& s : argCopy) args.push_back(s.data());
  args.push_back(nullptr);

  // The strings and arrays are built before the fork, so the child needs little more than system
  // calls until execve. The shift turns MiB into bytes: 512 << 20 is 536870912.
  if (addressSpaceMiB) {
    // posix_spawn sets no limits: the child sets its own before it becomes the program.
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
    if (pid_ == 0) {
      const rlimit limit{addressSpaceMiB << 20, addressSpaceMiB << 20};
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // A failure on this side cannot throw in the test, so it shows as exit status 127 from Wait.
      // _exit also keeps the copied process from running the test's exit handlers or flushing its
      // buffers.
      if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
          setrlimit(RLIMIT_AS, &limit) != 0)
        _exit(127);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // args[0] is used as a path; PATH is not searched.
  const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

Child::~Child() {
  if (pid_ <= 0) return;
  // Asked to end first, so that an X server removes its socket and lock; killed after two seconds.
  kill(pid_, SIGTERM);
  pid_t ended = 0;
  // 100 polls of 20 ms make the two seconds. The loop also stops on an error from waitpid, and
  // only a child still running (0) is killed.
  for (int i = 0; i < 100 && (ended = waitpid(pid_, nullptr, WNOHANG)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ended == 0) {
    Kill();
    waitpid(pid_, nullptr, 0);
  }
}

void Child::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
}

Ran Child::Wait(double seconds) {
  Ran ran;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    // The status is polled before the deadline is checked, so a child that has already ended is
    // not reported as killed. One killed here normally gives 128 + 9 = 137.
    if (std::chrono::steady_clock::now() > deadline) {
      Kill();
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The child is reaped and its pid may be reused, so Kill and the destructor must not signal it
  // any more.
  pid_ = -1;
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ran.out = ReadFile(outPath_);
  ran.err = ReadFile(errPath_);
  return ran;
}

Ran RunProgram(const std::vector<std::string>& argv, const Env& env, const std::string& scratchDir,
               double seconds) {
  Child child(argv, env, scratchDir);
  return child.Wait(seconds);
}

// Polls for up to 200 * 50 ms. The first .out file ending in a newline is taken, so scratchDir
// must hold no such output of another child. The server lives as long as the Child in xvfb.
std::string StartXvfb(std::optional<Child>& xvfb, const std::string& scratchDir) {
  xvfb.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten",
                                        "tcp"},
               Env{}, scratchDir);
  // The display's number comes on the child's output, ended by a newline.
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const std::string& f : FilesBelow(scratchDir)) {
      const std::string text = ReadFile(scratchDir + "/" + f);
      // The newline shows that the number is complete: "99\n" gives ":99", while a lone "9" is
      // read again in the next round.
      if (f.size() > 4 && f.compare(f.size() - 4, 4, ".out") == 0 && !text.empty() && text.back() == '\n')
        return ":" + text.substr(0, text.size() - 1);
    }
  }
  return "";
}

std::string PrivateRuntimeDir(const std::string& base) {
  const std::string dir = base + "/run";
  MakeDirs(dir);
  // Set explicitly, because a folder made by MakeDirs gets its mode from the umask.
  chmod(dir.c_str(), 0700);
  return dir;
}

std::string BinDir() {
  const char* dir = std::getenv("QUILL_BIN_DIR");
  return dir ? dir : QUILL_BUILD_DIR "/bin";
}

bool IsExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

void CopyExecutable(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  chmod(to.c_str(), 0755);
  // Every program finds the core beside itself; Quillrun loads its window from there too.
  const std::filesystem::path bin = std::filesystem::path(from).parent_path();
  std::vector<std::filesystem::path> beside = {bin / "libquillcore.so"};
  if (std::filesystem::path(from).filename() == "Quillrun") beside.push_back(bin / "quillrun-window.so");
  for (const std::filesystem::path& library : beside) {
    // A library that was not built is passed over without an error.
    if (std::filesystem::exists(library))
      std::filesystem::copy_file(library, std::filesystem::path(to).parent_path() / library.filename(),
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

std::string InstallRunAndReader(const std::string& programDir) {
  const std::string bin = BinDir();
  // Both are checked before anything is created, so a skipped test leaves programDir untouched.
  if (!IsExecutable(bin + "/Quillrun") || !IsExecutable(bin + "/quillsweep-log"))
    return "Quillrun or quillsweep-log is not built in QUILL_BIN_DIR (" + bin + ")";
  MakeDirs(programDir);
  CopyExecutable(bin + "/Quillrun", programDir + "/Quillrun");
  CopyExecutable(bin + "/quillsweep-log", programDir + "/quillsweep-log");
  return "";
}

// Needs a configHome without a store: CREATE TABLE fails on an existing settings table, and that
// throws.
void SeedStore(const std::string& configHome, const std::string& version) {
  MakeDirs(configHome + "/quillsweep");
  sqlite3* db = nullptr;
  const std::string path = configHome + "/quillsweep/settings.sqlite3";
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  const std::string sql =
      "CREATE TABLE settings(application TEXT NOT NULL COLLATE NOCASE, section TEXT NOT NULL "
      "COLLATE NOCASE, key TEXT NOT NULL COLLATE NOCASE, value TEXT NOT NULL, "
      "PRIMARY KEY(application, section, key));"
      "INSERT INTO settings VALUES('Quillsweep', 'System', '', '" + version + "');";
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  sqlite3_close(db);
  if (rc != SQLITE_OK) {
    // Copied first, because the message belongs to SQLite and is freed before the throw.
    std::string text = message ? message : "?";
    sqlite3_free(message);
    throw std::runtime_error("cannot seed " + path + ": " + text);
  }
}

std::vector<std::string> FilesBelow(const std::string& dir) {
  std::vector<std::string> files;
  if (!std::filesystem::exists(dir)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    // is_directory follows links, so the second test keeps links to folders in the list. The
    // iterator does not descend into them.
    if (!e.is_directory() || e.is_symlink()) {
      files.push_back(std::filesystem::relative(e.path(), dir).string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace quill::testing
