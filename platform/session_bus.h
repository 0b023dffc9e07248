#pragma once
// The session bus of the running user, as a small D-Bus client of its own:
// every call through the seam, every step (connecting, authenticating,
// Hello, each call) bounded by the caller's deadline, and nothing trusted
// that belongs to another user. The environment names the bus, and a run
// may inherit someone else's environment (su, sudo -E, a timer), so:
//  - a socket file is used only when it is a socket of the running user in
//    a folder that the user may trust (the runtime folder: the user's own,
//    that nobody else may write to; another folder: the user's, or root's that others
//    may not write to or that keeps them off by the sticky bit);
//  - whatever the address, the process serving the connection must run as
//    the running user (SO_PEERCRED, read before a byte is sent), so an
//    abstract socket of another user is dropped unspoken to;
//  - addresses whose peer cannot be checked (tcp:, nonce-tcp:, unixexec:)
//    and those that would start a bus (autolaunch:, launchd:) are not used.
#include <sys/types.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbus_message.h"
#include "platform/deadline.h"
#include "platform/file_system.h"

namespace quill {

struct BusAddress {
  enum class Kind { Path, Abstract };
  Kind kind = Kind::Path;
  std::string name;             // the socket's path, or the abstract name without its leading NUL
  bool inRuntimeFolder = false;  // $XDG_RUNTIME_DIR/bus: its folder must be the user's alone
};

// The unix:path= and unix:abstract= addresses of a D-Bus address text, in
// order, their values unescaped; every other kind is left out.
std::vector<BusAddress> ParseBusAddresses(std::string_view text);

// DBUS_SESSION_BUS_ADDRESS when it is set and not empty, else
// $XDG_RUNTIME_DIR/bus.
std::vector<BusAddress> SessionBusAddresses();

// $XDG_RUNTIME_DIR/bus when it is a socket that the rules above let this
// user connect to; empty otherwise. Finds the bus a session runs already,
// without starting one.
std::string UserBusSocket();

// Whether the session's bus (as SessionBusAddresses finds it) is one this
// user may speak to: a socket path that the rules above accept, or an
// abstract name (its peer is checked on connecting). An inherited address of
// another user's socket, or of a kind never used (tcp:), is not.
bool SessionBusIsOurs();

enum class BusFailure {
  None,
  NoBus,     // no address, no socket there, nobody listening
  NotOurs,   // the socket, its folder or the peer belongs to another user
  NoAnswer,  // the deadline passed, or the bus hung up, before it answered
  Refused,   // the bus refused the authentication or the greeting
};

class SessionBus {
 public:
  struct Opened;
  // Connects to the first address of addresses that answers, authenticates
  // (EXTERNAL) and says Hello, all before deadline.
  static Opened Connect(const std::vector<BusAddress>& addresses, const Deadline& deadline);

  // Sends call and waits for its reply (a method return or an error) before
  // deadline; signals that come meanwhile are kept for NextSignal. nullopt
  // when no reply came in time or the bus hung up.
  std::optional<dbus::Message> Call(dbus::MethodCall call, const Deadline& deadline);
  // The next signal, kept or arriving before deadline; nullopt when none
  // came or the bus hung up.
  std::optional<dbus::Message> NextSignal(const Deadline& deadline);

  // The user of the process that serves the bus: the running user.
  uid_t peerUid() const { return peerUid_; }

 private:
  SessionBus(Fd fd, uid_t peerUid) : fd_(std::move(fd)), peerUid_(peerUid) {}
  static Opened Open(const BusAddress& address, const Deadline& deadline);
  bool Authenticate(const Deadline& deadline);
  std::optional<std::string> ReadLine(const Deadline& deadline);
  std::optional<dbus::Message> NextMessage(const Deadline& deadline);
  bool Fill(const Deadline& deadline);

  Fd fd_;
  uid_t peerUid_;
  std::string in_;  // received, not yet taken
  std::uint32_t serial_ = 0;
  std::deque<dbus::Message> signals_;
  bool closed_ = false;
};

struct SessionBus::Opened {
  std::optional<SessionBus> bus;
  BusFailure failure = BusFailure::None;
  std::string why;  // for a failure: which address, and what about it
};

}  // namespace quill
