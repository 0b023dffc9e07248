/*
 * Builds the one-pattern deletion programs the cases run, and forks and reaps the child processes
 * they run code in. ForkChild never returns in the child; the parent hands the pid to WaitChild,
 * which turns the wait status into one number.
 */
#include "reliability_support.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>

#include "engine/instruction_table.h"

namespace quill::reliability {

FolderCode DeleteMatching(const std::string& folder, const std::string& pattern,
                          bool subfolderFiles, bool deleteSubfolders) {
  FolderCode record;
  record.path = folder;
  record.subfolderFiles = subfolderFiles ? kTrue : kFalse;
  record.deleteSubfolders = deleteSubfolders ? kTrue : kFalse;
  record.updated = 46376.5;
  // Opcodes and arguments pair up by index: for the pattern *.tmp, index 1 is kGetFile with 1,
  // "*.tmp" and index 2 is kDelete with 1.
  record.opcodes = {0, kGetFile, kDelete};
  record.arguments = {"", "1, \"" + pattern + "\"", "1"};
  return record;
}

pid_t ForkChild(const std::function<int()>& body, unsigned timeoutSeconds) {
  // Output still buffered here would be copied into the child and printed twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  // A child left behind by a failed test must not outlive it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  alarm(timeoutSeconds);
  int code = 1;
  try {
    code = body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "child failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "child failed\n");
  }
  std::fflush(nullptr);
  // _exit skips the exit handlers and static destructors inherited from the parent, hence the
  // flush by hand above.
  _exit(code);
}

int WaitChild(pid_t pid, long* maxRssKb) {
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return -1;
  }
  if (maxRssKb) *maxRssKb = usage.ru_maxrss;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace quill::reliability

