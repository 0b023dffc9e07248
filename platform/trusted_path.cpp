#include "platform/trusted_path.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/path_rules.h"

namespace quill {

namespace {

// As many links as the kernel follows for one path before ELOOP.
constexpr int kMostLinks = 40;

// Root's things may lead anywhere and be led to; otherwise a step stays with one owner.
bool UnsafeTransition(uid_t from, uid_t to) { return from != to && from != 0 && to != 0; }

// The components of path pushed so that the first one is taken next.
void PushComponents(std::string_view path, std::vector<std::string>& todo) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  todo.insert(todo.end(), parts.rbegin(), parts.rend());
}

std::string ParentShown(const std::string& shown) {
  const PathParts parts = SplitPath(shown);
  if (!parts.hasFolder || parts.name == "..") return JoinPath(shown, "..");
  return std::string(parts.folder);
}

TrustedFolder Failure(int error) {
  TrustedFolder failed;
  failed.error = error;
  return failed;
}

TrustedFolder Refusal(const std::string& component, const Message& why) {
  TrustedFolder refused;
  refused.error = EPERM;
  refused.refusal = Message(MessageId::FolderPathRefused, component, why);
  return refused;
}

// Where the walk stands: a folder reached and trusted, and the owner that the
// next step is judged against (the folder's, or the link's just followed).
struct Position {
  Fd fd;
  std::string shown;  // the folder's path as walked, links resolved
  uid_t owner = 0;
  std::string ownerShown;
};

bool Stat(int fd, struct stat& st) { return fs().Fstat(fd, &st) == 0; }

// The walk's start: "/", or the working folder for a relative path; 0 or the errno.
int OpenStart(bool absolute, Position& at) {
  const int fd = fs().Open(absolute ? "/" : ".", O_PATH | O_DIRECTORY);
  if (fd < 0) return errno;
  at.fd = Fd(fd);
  struct stat st {};
  if (!Stat(at.fd.get(), st)) return errno;
  at.shown = std::string(1, absolute ? '/' : '.');
  at.owner = st.st_uid;
  at.ownerShown = at.shown;
  return 0;
}

}  // namespace

TrustedFolder OpenTrustedFolder(const std::string& path) { return OpenTrustedFolder(path, fs().GetUid()); }

TrustedFolder OpenTrustedFolder(const std::string& path, uid_t runningUser) {
  std::vector<std::string> todo;  // the next component last
  PushComponents(path, todo);
  Position at;
  if (const int err = OpenStart(path.empty() || path.front() == '/', at); err != 0) return Failure(err);
  int links = 0;
  while (!todo.empty()) {
    const std::string name = std::move(todo.back());
    todo.pop_back();
    const bool up = name == "..";
    // O_NOFOLLOW with O_PATH opens a link itself, so it is judged before anything follows it.
    const int fd = fs().OpenAt(at.fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | (up ? O_DIRECTORY : 0));
    if (fd < 0) return Failure(errno);
    Fd next(fd);
    struct stat st {};
    if (!Stat(next.get(), st)) return Failure(errno);
    const std::string shown = up ? ParentShown(at.shown) : JoinPath(at.shown, name);
    auto transition = [&](uid_t to) { return Message(MessageId::UnsafeTransition, to, at.ownerShown, at.owner); };

    if (S_ISLNK(st.st_mode)) {
      if (st.st_uid != 0 && st.st_uid != runningUser) return Refusal(shown, Message(MessageId::LinkOfOtherUser));
      if (UnsafeTransition(at.owner, st.st_uid)) return Refusal(shown, transition(st.st_uid));
      if (++links > kMostLinks) return Failure(ELOOP);
      std::string target(std::max<std::size_t>(static_cast<std::size_t>(st.st_size), PATH_MAX) + 1, '\0');
      const ssize_t n = fs().ReadLinkAt(next.get(), "", target.data(), target.size());
      if (n < 0) return Failure(errno);
      if (static_cast<std::size_t>(n) >= target.size()) return Failure(ENAMETOOLONG);
      if (n == 0) return Failure(ENOENT);
      target.resize(static_cast<std::size_t>(n));
      // What the link leads to is judged against the link's owner.
      at.owner = st.st_uid;
      at.ownerShown = shown;
      if (target.front() == '/') {
        Position root;
        if (const int err = OpenStart(true, root); err != 0) return Failure(err);
        if (UnsafeTransition(at.owner, root.owner)) return Refusal("/", transition(root.owner));
        at = std::move(root);
      }
      PushComponents(target, todo);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return Failure(ENOTDIR);
    if (UnsafeTransition(at.owner, st.st_uid)) return Refusal(shown, transition(st.st_uid));
    at.fd = std::move(next);
    at.shown = shown;
    at.owner = st.st_uid;
    at.ownerShown = shown;
  }
  TrustedFolder trusted;
  trusted.fd = std::move(at.fd);
  return trusted;
}

}  // namespace quill
