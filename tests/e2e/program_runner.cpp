/*
 * Gives tests a private copy of a built program with its own settings store, and runs it as a
 * child process under a time limit. The constructor copies the executable, Seed writes rows into
 * the SQLite file below the temporary configuration home, and RunMeasured starts the copy with
 * XDG_CONFIG_HOME pointing there. Seed therefore has to come before the run that should see the
 * row. Logs then lists what the runs left in the program directory.
 */
#include "program_runner.h"

#include "support/program_run.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quill::testing {

InstalledProgram::InstalledProgram(const std::string& name) {
  executable_ = programDir_ / name;
  CopyExecutable(BinDir() + "/" + name, executable_);
}

void InstalledProgram::Seed(const std::string& application, const std::string& section,
                            const std::string& key, const std::string& value) {
  MakeDirs(configHome_ / "quillsweep");
  sqlite3* db = nullptr;
  if (sqlite3_open((configHome_ / "quillsweep/settings.sqlite3").c_str(), &db) != SQLITE_OK)
    throw std::runtime_error("cannot open the store");
  sqlite3_exec(db,
               "CREATE TABLE IF NOT EXISTS settings(application TEXT NOT NULL COLLATE NOCASE, section TEXT NOT "
               "NULL COLLATE NOCASE, key TEXT NOT NULL COLLATE NOCASE, value TEXT NOT NULL, PRIMARY "
               "KEY(application, section, key))",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings VALUES(?,?,?,?)", -1, &st, nullptr);
  const std::string* values[] = {&application, &section, &key, &value};
  // SQLite numbers parameters from 1, the array from 0.
  for (int i = 0; i < 4; ++i) sqlite3_bind_text(st, i + 1, values[i]->data(), int(values[i]->size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(st);
  sqlite3_finalize(st);
  sqlite3_close(db);
  // Checked only now, so that the statement and the connection are released before the throw.
  if (rc != SQLITE_DONE) throw std::runtime_error("cannot seed the store");
}

InstalledProgram::Outcome InstalledProgram::RunMeasured(int timeoutSeconds) {
  const std::string config = "XDG_CONFIG_HOME=" + configHome_.path();
  std::vector<std::string> env = {config, "QT_QPA_PLATFORM=offscreen"};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // Inherited values of the two variables set above are dropped, so that each name occurs once
    // in the child's environment.
    if (entry.rfind("XDG_CONFIG_HOME=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(entry);
  }
  std::vector<char*> envp;
  // The pointers refer into env's strings, so env must not grow after this loop.
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  char* argv[] = {executable_.data(), nullptr};

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    execve(executable_.c_str(), argv, envp.data());
    // Reached only when execve fails; _exit keeps the child from running the exit handlers and
    // flushing the buffers it inherited from the test.
    _exit(127);
  }
  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  struct rusage usage {};
  bool killed = false;
  // With WNOHANG the call returns 0 while the child still runs; once it has ended, the same call
  // reaps it and fills in status and usage.
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Blocks until the killed child is reaped, which leaves no zombie and still yields its CPU
      // times.
      wait4(pid, &status, 0, &usage);
      killed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
  // Death by any signal also gives -1, since there is no exit status then.
  return {killed || !WIFEXITED(status) ? -1 : WEXITSTATUS(status), wall, cpu};
}

std::vector<std::string> InstalledProgram::Logs() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(programDir_.path())) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".QS") == 0) names.push_back(name);
  }
  return names;
}

}  // namespace quill::testing
