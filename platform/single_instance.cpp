/*
 * Lets one start of a program hold a lock and take requests, while later starts of the same user
 * hand theirs to it. FindRuntimeFolder vets the folder for both files, and Claim settles the role
 * there: getting the lock and a socket makes First, a lock already taken makes Later, and other
 * trouble leaves Alone with a note. First then answers through TakeRequest what Later sends
 * through Hand. A request is lines of text closed by an empty one, answered by "ok".
 */
#include "platform/single_instance.h"

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/socket_io.h"

namespace quill {
namespace {

constexpr int kRetryMs = 20;  // between two tries while the first start sets up its socket

std::string Failed(const std::string& what, int errnum) { return what + ": " + ErrorText(errnum); }

// Why the folder st describes cannot be trusted, or "" when it can.
std::string Distrust(const std::string& path, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
  if (st.st_uid != fs().GetUid()) return path + " belongs to user " + std::to_string(st.st_uid);
  // 077 covers every right of group and others: 0700 passes, 0750 leaves 050 and is refused.
  if (st.st_mode & 077) return path + " is open to other users";
  return "";
}

// A newline inside a command or token would add a line to the request, so Hand checks before
// sending and TakeRequest after receiving. Empty text passes, which is why both test the command
// for that separately.
bool Printable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

void Pause(int ms) { fs().Poll(nullptr, 0, ms); }

// Reads from a non-blocking socket until the text holds end, the peer closes,
// limit bytes came or the deadline passes.
std::string ReceiveUntil(int fd, const char* end, std::size_t limit, const Deadline& deadline) {
  std::string text;
  char buffer[256];
  // The limit is tested between reads, so the text may pass it by up to 255 bytes. What came is
  // returned even without end, and the callers look for the end themselves.
  while (text.find(end) == std::string::npos && text.size() < limit) {
    const ssize_t n = fs().Read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitFor(fd, POLLIN, deadline)) break;
    } else {
      break;
    }
  }
  return text;
}

}  // namespace

RuntimeFolder FindRuntimeFolder(const char* runtimeDir) {
  if (!runtimeDir || !*runtimeDir) return {"", "XDG_RUNTIME_DIR is not set"};
  const std::string runtime = runtimeDir;
  if (runtime.front() != '/') return {"", "XDG_RUNTIME_DIR (" + runtime + ") is not an absolute path"};
  struct stat st;
  if (fs().Lstat(runtime.c_str(), &st) < 0) return {"", Failed(runtime, errno)};
  if (std::string why = Distrust(runtime, st); !why.empty()) return {"", why};
  const std::string folder = runtime + "/quillsweep";
  // A folder from an earlier run is expected, hence EEXIST is no failure. Lstat then judges
  // whatever is there, and a link fails as not a folder.
  if (fs().Mkdir(folder.c_str(), 0700) < 0 && errno != EEXIST) return {"", Failed(folder, errno)};
  if (fs().Lstat(folder.c_str(), &st) < 0) return {"", Failed(folder, errno)};
  if (std::string why = Distrust(folder, st); !why.empty()) return {"", why};
  return {folder, ""};
}

SingleInstance::~SingleInstance() {
  // Gone with the lock still held, so no later start takes the lock meanwhile.
  if (listener_.valid()) fs().UnlinkAt(folder_.get(), socketName_.c_str(), 0);
}

SingleInstance SingleInstance::Claim(const RuntimeFolder& folder, const std::string& name) {
  SingleInstance claim = Try(folder, name);
  if (claim.role_ == InstanceRole::Alone) {
    // Alone holds nothing: a lock taken on the way would keep every later start waiting.
    claim.listener_ = Fd();
    claim.lock_ = Fd();
    claim.folder_ = Fd();
  }
  return claim;
}

SingleInstance SingleInstance::Try(const RuntimeFolder& folder, const std::string& name) {
  SingleInstance claim;
  if (folder.path.empty()) {
    claim.note_ = folder.why;
    return claim;
  }
  const std::string lockName = name + ".lock";
  const std::string& socketName = claim.socketName_ = name + ".socket";
  claim.socketPath_ = folder.path + "/" + socketName;
  if (claim.socketPath_.size() >= sizeof(sockaddr_un::sun_path)) {
    claim.note_ = claim.socketPath_ + " is too long for a socket";
    return claim;
  }
  // Reached through its descriptor from here on: a swap of the path changes nothing.
  claim.folder_ = Fd(fs().Open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
  struct stat st;
  // Checked again on the open descriptor, as the folder may have changed since FindRuntimeFolder
  // looked at it.
  if (!claim.folder_.valid() || fs().Fstat(claim.folder_.get(), &st) < 0) {
    claim.note_ = Failed(folder.path, errno);
    return claim;
  }
  if (std::string why = Distrust(folder.path, st); !why.empty()) {
    claim.note_ = why;
    return claim;
  }
  const std::string lockPath = folder.path + "/" + lockName;
  claim.lock_ = Fd(fs().OpenAt(claim.folder_.get(), lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!claim.lock_.valid() || fs().Fstat(claim.lock_.get(), &st) < 0) {
    claim.note_ = Failed(lockPath, errno);
    return claim;
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != fs().GetUid()) {
    claim.note_ = lockPath + " is not a file of your own";
    return claim;
  }
  // The kernel drops this lock when its descriptor is closed, also when the process dies, so a
  // lock file left behind blocks nobody. Without LOCK_NB a later start would wait here instead of
  // becoming Later.
  if (fs().Flock(claim.lock_.get(), LOCK_EX | LOCK_NB) < 0) {
    if (errno == EWOULDBLOCK) {
      claim.role_ = InstanceRole::Later;
    } else {
      claim.note_ = Failed(lockPath, errno);
    }
    return claim;
  }

  // First: whatever socket is there was left by a start that has ended, since
  // the lock was free. Anything else in its place is left alone.
  if (fs().FstatAt(claim.folder_.get(), socketName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISSOCK(st.st_mode) || st.st_uid != fs().GetUid()) {
      claim.note_ = claim.socketPath_ + " is in the way: not a socket of your own";
      return claim;
    }
    // Bind fails on a path that exists, so the old socket must go first.
    if (fs().UnlinkAt(claim.folder_.get(), socketName.c_str(), 0) < 0) {
      claim.note_ = Failed(claim.socketPath_, errno);
      return claim;
    }
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, claim.socketPath_.c_str(), claim.socketPath_.size() + 1);
  Fd listener(fs().Socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
  // Until Listen is done, a connection to the bound socket is refused; Hand takes that as a reason
  // to try again.
  if (!listener.valid() || fs().Bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
      fs().Listen(listener.get(), 8) < 0) {
    claim.note_ = Failed(claim.socketPath_, errno);
    return claim;
  }
  claim.listener_ = std::move(listener);
  claim.role_ = InstanceRole::First;
  return claim;
}

// Takes at most one connection and does not wait for it: the listener is non-blocking, so
// timeoutMs bounds only the exchange. A request without its closing empty line, or with an
// unprintable character, is dropped whole and gets no "ok".
std::optional<InstanceRequest> SingleInstance::TakeRequest(int timeoutMs) {
  if (role_ != InstanceRole::First) return std::nullopt;
  Fd connection(fs().Accept(listener_.get(), SOCK_NONBLOCK));
  if (!connection.valid()) return std::nullopt;
  const std::optional<ucred> peer = PeerOf(connection.get());
  if (!peer || peer->uid != fs().GetUid()) return std::nullopt;
  const Deadline deadline(timeoutMs);
  const std::string text = ReceiveUntil(connection.get(), "\n\n", kRequestBytes, deadline);
  const std::size_t end = text.find("\n\n");
  if (end == std::string::npos) return std::nullopt;
  InstanceRequest request;
  std::size_t at = 0;
  // For "open\ntoken ab\n\n" end is 13: the first line runs from 0 to 4, the next from 5 to 13 and
  // gives the token "ab"; at is then 14 and the loop stops. Other lines are passed over.
  for (bool first = true; at < end; first = false) {
    const std::size_t lineEnd = text.find('\n', at);
    const std::string line = text.substr(at, lineEnd - at);
    at = lineEnd + 1;
    if (!Printable(line)) return std::nullopt;
    if (first) {
      request.command = line;
    } else if (line.rfind("token ", 0) == 0) {
      request.token = line.substr(6);
    }
  }
  if (request.command.empty()) return std::nullopt;
  // Says that the request was read, not that it was carried out; the request is returned even when
  // this answer cannot be sent.
  SendAll(connection.get(), "ok\n", deadline);
  return request;
}

SingleInstance::Handed SingleInstance::Hand(const InstanceRequest& request, int timeoutMs) {
  Handed handed;
  if (role_ != InstanceRole::Later) {
    handed.why = "no other start holds the lock";
    return handed;
  }
  if (!Printable(request.command) || !Printable(request.token) || request.command.empty()) {
    handed.why = "the request is not plain text";
    return handed;
  }
  const Deadline deadline(timeoutMs);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
  const std::string& socketName = socketName_;
  Fd connection;
  handed.why = "no socket at " + socketPath_;
  // A missing file is normal at first: the first start has the lock before it has its socket, so
  // ENOENT leads to another try while time is left.
  for (;;) {
    struct stat st;
    if (fs().FstatAt(folder_.get(), socketName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISSOCK(st.st_mode) || st.st_uid != fs().GetUid()) {
        handed.why = socketPath_ + " is not a socket of your own";
        return handed;
      }
      Fd attempt(fs().Socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
      if (!attempt.valid()) {
        handed.why = Failed("socket", errno);
        return handed;
      }
      if (fs().Connect(attempt.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        connection = std::move(attempt);
        break;
      }
      // Refused: the socket of a start that ended, until the first start replaces it;
      // again: its queue is full.
      if (errno != ECONNREFUSED && errno != EAGAIN && errno != ENOENT && errno != EINTR) {
        handed.why = Failed(socketPath_, errno);
        return handed;
      }
      handed.why = "nobody answers on " + socketPath_;
    } else if (errno != ENOENT) {
      handed.why = Failed(socketPath_, errno);
      return handed;
    }
    if (deadline.Left() == 0) return handed;
    Pause(std::min(kRetryMs, deadline.Left()));
  }
  // Settled before anything is written, so the token does not reach a socket served by another
  // user.
  const std::optional<ucred> peer = PeerOf(connection.get());
  if (!peer || peer->uid != fs().GetUid()) {
    handed.why = socketPath_ + " is served by another user";
    return handed;
  }
  handed.peer = peer->pid;
  std::string bytes = request.command + "\n";
  if (!request.token.empty()) bytes += "token " + request.token + "\n";
  bytes += "\n";
  handed.why.clear();
  // Set before sending, since a failure from here on may come after the other side has read the
  // request: the caller learns only that no answer came.
  handed.delivery = Delivery::NotAnswered;
  if (!SendAll(connection.get(), bytes, deadline)) return handed;
  if (ReceiveUntil(connection.get(), "\n", 16, deadline) == "ok\n") handed.delivery = Delivery::Answered;
  return handed;
}

}  // namespace quill
