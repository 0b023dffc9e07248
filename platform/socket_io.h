#pragma once
// Talking over a non-blocking socket within a deadline: a peer that stops
// answering costs at most the time left, never a hang or a SIGPIPE.
#include <sys/socket.h>

#include <optional>
#include <string_view>

#include "platform/deadline.h"

namespace quill {

// Waits until fd is ready for events; false when the deadline passes first
// (a wait that times out ends the wait even under a clock that stands still).
bool WaitFor(int fd, short events, const Deadline& deadline);

// Sends all of bytes before the deadline; a peer that has gone is a failure.
bool SendAll(int fd, std::string_view bytes, const Deadline& deadline);

// The user and process at the other end of a connected Unix socket, as the
// kernel took them when the peer connected or listened.
std::optional<ucred> PeerOf(int fd);

}  // namespace quill
