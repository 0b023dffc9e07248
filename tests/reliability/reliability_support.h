#pragma once
// Small pieces the reliability cases share: folder programs, forked children.
#include <sys/types.h>

#include <functional>
#include <string>

#include "engine/folder_code.h"

namespace quill::reliability {

// A record whose program is `GetFile 1, "<pattern>"` then `Delete 1`.
FolderCode DeleteMatching(const std::string& folder, const std::string& pattern,
                          bool subfolderFiles, bool deleteSubfolders);

// Runs body in a forked child whose exit code is body's result (1 when it
// throws). The child dies with the parent's test after timeoutSeconds.
pid_t ForkChild(const std::function<int()>& body, unsigned timeoutSeconds = 600);
// Waits for the child; its exit code, or 128 + signal when it was killed.
// maxRssKb, when given, receives the child's peak resident size.
int WaitChild(pid_t pid, long* maxRssKb = nullptr);

}  // namespace quill::reliability
