#include "platform/program_directory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/owner_trust.h"

namespace quill {
namespace {

constexpr char kFolderName[] = "quillsweep";

[[noreturn]] void Refuse(const std::string& path, const Message& why) {
  throw QuillError(ErrorKind::Platform, Message(MessageId::ProgramFolderRefused, path, why));
}
[[noreturn]] void Refuse(const std::string& path, int errnum) { Refuse(path, Message::Data(ErrorText(errnum))); }

bool BelowUsr(const std::string& dir) { return dir == "/usr" || dir.starts_with("/usr/"); }

bool HoldsOwnCodeFile(const std::string& dir, uid_t uid) {
  struct stat st{};
  return fs().Lstat(JoinPath(dir, "Code.lst").c_str(), &st) == 0 && st.st_uid == uid;
}

// Each missing part of path, 0700, as the base directory layout asks.
void CreateWithParents(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (fs().Mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) Refuse(part, errno);
  }
}

// The folder at path as this user may trust it: a link only of the user's own
// (or root's, when rootMayOwn), a folder of the user's own (or root's) that
// nobody else may write to, unless a shared one has the sticky bit (sharedMayBe).
// false when it is missing.
bool CheckFolder(const std::string& path, uid_t uid, bool rootMayOwn, bool sharedMayBe) {
  auto trusted = [&](uid_t owner) { return owner == uid || (rootMayOwn && owner == 0); };
  struct stat st{};
  if (fs().Lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    Refuse(path, errno);
  }
  if (S_ISLNK(st.st_mode)) {
    if (!trusted(st.st_uid)) Refuse(path, Message(MessageId::LinkOfOtherUser));
    if (fs().FstatAt(AT_FDCWD, path.c_str(), &st, 0) != 0) Refuse(path, errno);
  }
  if (const auto why = FolderDistrust(st, uid, {.rootMayOwn = rootMayOwn, .sharedMayBe = sharedMayBe}))
    Refuse(path, Message(*why));
  return true;
}

}  // namespace

std::string ExecutableDirectory() {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t n = fs().ReadLink("/proc/self/exe", target.data(), target.size());
    if (n < 0) ThrowPlatformError(errno);
    // readlink truncates silently: a full buffer may have lost the tail.
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  const PathParts parts = SplitPath(target);
  if (!parts.hasFolder) ThrowPlatformError(ENOENT);
  return std::string(parts.folder);
}

std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(WithoutTrailingSlashes(xdg));
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(fs().GetUid());
    home = pw ? pw->pw_dir : "/";
  }
  return JoinPath(std::string(WithoutTrailingSlashes(home)), ".local/share");
}

std::string ChooseProgramDirectory(const std::string& executableDir, const std::string& dataHome,
                                   DataFolder mode) {
  const uid_t uid = fs().GetUid();
  if (HoldsOwnCodeFile(executableDir, uid)) return executableDir;
  // /usr holds what the package manager installed and stays read-only, even
  // for root, so that no run ever leaves its files among the package's.
  if (!BelowUsr(executableDir) && fs().AccessAt(AT_FDCWD, executableDir.c_str(), W_OK, 0) == 0)
    return executableDir;

  const std::string folder = JoinPath(dataHome, kFolderName);
  const bool create = mode == DataFolder::Create;
  if (create) CreateWithParents(dataHome);
  // The data home is checked before anything is made in it.
  if (!CheckFolder(dataHome, uid, /*rootMayOwn=*/true, /*sharedMayBe=*/true)) return folder;
  if (create && fs().Mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) Refuse(folder, errno);
  CheckFolder(folder, uid, /*rootMayOwn=*/false, /*sharedMayBe=*/false);
  return folder;
}

std::string ProgramDirectory(DataFolder mode) {
  return ChooseProgramDirectory(ExecutableDirectory(), DataHome(), mode);
}

}  // namespace quill
