/*
 * Sends first and polls only when the socket would block, with one deadline shared by all the
 * rounds.
 */
#include "platform/socket_io.h"

#include <poll.h>

#include <cerrno>

#include "platform/file_system.h"

namespace quill {

bool WaitFor(int fd, short events, const Deadline& deadline) {
  for (;;) {
    pollfd ready{fd, events, 0};
    const int n = fs().Poll(&ready, 1, deadline.Left());
    // Poll also reports errors and hangups here, so true does not promise that the next call on fd
    // succeeds.
    if (n > 0) return true;
    // Only an interrupted poll is repeated, with the time then left.
    if (n == 0 || errno != EINTR || deadline.Left() == 0) return false;
  }
}

bool SendAll(int fd, std::string_view bytes, const Deadline& deadline) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = fs().Send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::optional<ucred> PeerOf(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (fs().GetSockOpt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) < 0) return std::nullopt;
  return peer;
}

}  // namespace quill
