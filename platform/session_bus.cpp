/*
 * Finds the user's bus through the environment and speaks the client side of D-Bus over a
 * non-blocking Unix socket. Connect tries the addresses in order through Open, which hands out a
 * bus only once the peer, the authentication and Hello have passed. Received bytes gather in in_
 * through Fill: ReadLine takes lines from it while authenticating, NextMessage takes whole
 * messages afterwards, and what lies beyond stays for the next one. Once closed_ is set, Fill
 * reads no more and Call sends nothing. The steps of a connection share one deadline.
 */
#include "platform/session_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "platform/owner_trust.h"
#include "platform/path_rules.h"
#include "platform/socket_io.h"
#include "platform/text_chars.h"

namespace quill {

namespace {

// Tested between reads, so in_ can pass it by one read: with 512 bytes and no line end, ReadLine
// still asks for up to 4096 more.
constexpr std::size_t kLongestAuthLine = 512;
constexpr int kConnectRetryMs = 10;  // while a listener's queue is full

SessionBus::Opened Failure(BusFailure failure, std::string why) {
  SessionBus::Opened opened;
  opened.failure = failure;
  opened.why = std::move(why);
  return opened;
}

std::string Shown(const BusAddress& address) {
  return address.kind == BusAddress::Kind::Path ? address.name : "@" + address.name;
}

// Why the socket file of address may not be used; NoBus for a missing one.
std::optional<SessionBus::Opened> Untrusted(const BusAddress& address, uid_t uid) {
  const PathParts parts = SplitPath(address.name);
  const std::string folder = parts.hasFolder ? std::string(parts.folder) : ".";
  struct stat st {};
  // Flag 0 follows a link, so the folder judged is the one the link leads to. The socket itself is
  // looked at with Lstat, so a link in its place counts as no socket.
  if (fs().FstatAt(AT_FDCWD, folder.c_str(), &st, 0) != 0)
    return Failure(BusFailure::NoBus, folder + ": " + ErrorText(errno));
  // The runtime folder is the user's alone; a folder named by an address may be the shared /tmp.
  const FolderTrust trust = address.inRuntimeFolder ? FolderTrust{} : FolderTrust{true, true};
  if (const auto why = FolderDistrust(st, uid, trust))
    return Failure(why == MessageId::NoFolder ? BusFailure::NoBus : BusFailure::NotOurs,
                   folder + ": " + std::string(MessageText(*why, Language::English)));
  if (fs().Lstat(address.name.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
    return Failure(BusFailure::NoBus, address.name + ": no socket");
  if (st.st_uid != uid) return Failure(BusFailure::NotOurs, address.name + ": a socket of user " + std::to_string(st.st_uid));
  return std::nullopt;
}

// $XDG_RUNTIME_DIR/bus, when the environment names an absolute runtime folder.
std::optional<BusAddress> RuntimeBus() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return std::nullopt;
  return BusAddress{BusAddress::Kind::Path, JoinPath(runtime, "bus"), /*inRuntimeFolder=*/true};
}

// Authenticate sends the user id this way: the text "1000", not the number, becomes "31303030".
std::string HexOf(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

}  // namespace

// "tcp:host=a;unix:path=/run/b%20c,guid=1" gives one entry, "/run/b c": the tcp part is skipped,
// %20 is unescaped and guid is passed over. An empty part, as after a trailing ";", gives nothing.
std::vector<BusAddress> ParseBusAddresses(std::string_view text) {
  std::vector<BusAddress> addresses;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view one = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!one.starts_with("unix:")) continue;
    std::optional<BusAddress> address;
    // Turns false for any value that cannot be unescaped, even one of a key not used here. The
    // address is then dropped whole, while those after it are still read.
    bool usable = true;
    for (std::string_view rest = one.substr(5); !rest.empty();) {
      const std::size_t comma = rest.find(',');
      const std::string_view pair = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      const std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos) continue;
      const std::string_view key = pair.substr(0, equals);
      const std::optional<std::string> value = PercentDecoded(pair.substr(equals + 1));
      if (!value) usable = false;
      if (key == "path" || key == "abstract") {
        if (address) usable = false;  // one socket per address
        address = BusAddress{key == "path" ? BusAddress::Kind::Path : BusAddress::Kind::Abstract, value.value_or("")};
      }
    }
    if (address && usable && !address->name.empty()) addresses.push_back(std::move(*address));
  }
  return addresses;
}

std::vector<BusAddress> SessionBusAddresses() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A value that is set wins even when it names no usable address: the list is then empty and the
  // runtime folder is not tried.
  if (address && *address) return ParseBusAddresses(address);
  if (std::optional<BusAddress> bus = RuntimeBus()) return {std::move(*bus)};
  return {};
}

std::string UserBusSocket() {
  const std::optional<BusAddress> bus = RuntimeBus();
  if (!bus || Untrusted(*bus, fs().GetUid())) return {};
  return bus->name;
}

bool SessionBusIsOurs() {
  const uid_t uid = fs().GetUid();
  for (const BusAddress& address : SessionBusAddresses())
    if (address.kind == BusAddress::Kind::Abstract || !Untrusted(address, uid)) return true;
  return false;
}

// The reason kept is the latest one until a NotOurs comes, which then stays: NoBus, NotOurs,
// NoAnswer in turn report NotOurs. Time is checked after each try, so the first address is tried
// even when the deadline has passed.
SessionBus::Opened SessionBus::Connect(const std::vector<BusAddress>& addresses, const Deadline& deadline) {
  Opened last = Failure(BusFailure::NoBus, "no session bus address");
  for (const BusAddress& address : addresses) {
    Opened opened = Open(address, deadline);
    if (opened.bus) return opened;
    // A bus that is not ours says most of why nothing was sent.
    if (last.failure != BusFailure::NotOurs) last = std::move(opened);
    if (deadline.Left() == 0) break;
  }
  return last;
}

SessionBus::Opened SessionBus::Open(const BusAddress& address, const Deadline& deadline) {
  const uid_t uid = fs().GetUid();
  // Zeroed, since the abstract branch writes from sun_path + 1 and relies on the first byte being
  // NUL: that byte is what marks the name as abstract.
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  socklen_t length = 0;
  if (address.kind == BusAddress::Kind::Path) {
    if (address.name.size() >= sizeof where.sun_path) return Failure(BusFailure::NoBus, address.name + ": too long");
    if (auto refusal = Untrusted(address, uid)) return std::move(*refusal);
    std::memcpy(where.sun_path, address.name.c_str(), address.name.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.name.size() + 1);
  } else {
    if (address.name.size() + 1 > sizeof where.sun_path) return Failure(BusFailure::NoBus, "@" + address.name + ": too long");
    std::memcpy(where.sun_path + 1, address.name.data(), address.name.size());
    // Every byte within length belongs to an abstract name, so just the NUL and the name count: 4
    // for "bus". The whole structure's size would name another socket.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + address.name.size());
  }

  Fd fd(fs().Socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return Failure(BusFailure::NoBus, std::string("socket: ") + ErrorText(errno));
  for (;;) {
    if (fs().Connect(fd.get(), reinterpret_cast<const sockaddr*>(&where), length) == 0) break;
    const int err = errno;
    if (err == EAGAIN) {
      // Its queue is full: try again while time is left.
      if (deadline.Left() == 0) return Failure(BusFailure::NoAnswer, Shown(address) + ": its queue stays full");
      fs().Poll(nullptr, 0, std::min(kConnectRetryMs, deadline.Left()));
      continue;
    }
    // After EINPROGRESS or EINTR the connection goes on by itself, so it is waited for, not
    // started again. The socket turning writable says only that the attempt ended; SO_ERROR says
    // whether it succeeded.
    if (err != EINPROGRESS && err != EINTR) return Failure(BusFailure::NoBus, Shown(address) + ": " + ErrorText(err));
    if (!WaitFor(fd.get(), POLLOUT, deadline)) return Failure(BusFailure::NoAnswer, Shown(address) + ": no connection in time");
    int status = 0;
    socklen_t size = sizeof status;
    if (fs().GetSockOpt(fd.get(), SOL_SOCKET, SO_ERROR, &status, &size) != 0 || status != 0)
      return Failure(BusFailure::NoBus, Shown(address) + ": " + ErrorText(status ? status : errno));
    break;
  }
  // Before a byte is sent: whoever serves this socket must be the running user.
  const std::optional<ucred> peer = PeerOf(fd.get());
  if (!peer) return Failure(BusFailure::NotOurs, Shown(address) + ": its peer cannot be told");
  if (peer->uid != uid) return Failure(BusFailure::NotOurs, Shown(address) + ": served by user " + std::to_string(peer->uid));

  SessionBus bus(std::move(fd), peer->uid);
  if (!bus.Authenticate(deadline))
    return Failure(bus.closed_ ? BusFailure::Refused : BusFailure::NoAnswer, Shown(address) + ": no authentication");
  // The bus expects Hello before any other call and gives the connection its name in reply, so a
  // bus is handed out only after that answer.
  dbus::MethodCall hello{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", "", "", 0};
  const std::optional<dbus::Message> reply = bus.Call(hello, deadline);
  if (!reply) return Failure(BusFailure::NoAnswer, Shown(address) + ": no answer to Hello");
  if (reply->type != dbus::MessageType::MethodReturn)
    return Failure(BusFailure::Refused, Shown(address) + ": Hello refused (" + reply->errorName + ")");
  Opened opened;
  opened.bus.emplace(std::move(bus));
  return opened;
}

// One read of up to 4096 bytes may leave a line or message incomplete, so callers look at in_
// again and come back for more.
bool SessionBus::Fill(const Deadline& deadline) {
  if (closed_) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = fs().Read(fd_.get(), buffer, sizeof buffer);
    if (n > 0) {
      in_.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd_.get(), POLLIN, deadline)) return false;
      continue;
    }
    closed_ = true;  // hung up, or failed for good
    return false;
  }
}

std::optional<std::string> SessionBus::ReadLine(const Deadline& deadline) {
  for (;;) {
    const std::size_t end = in_.find("\r\n");
    if (end != std::string::npos) {
      std::string line = in_.substr(0, end);
      in_.erase(0, end + 2);
      return line;
    }
    if (in_.size() > kLongestAuthLine || !Fill(deadline)) return std::nullopt;
  }
}

// The opening text needs its explicit length: one NUL, 13 characters and the line end make 16. A
// view made from the bare literal would stop at the NUL, which must come before the first command,
// and be empty.
bool SessionBus::Authenticate(const Deadline& deadline) {
  // Matches a whole word, so "OK" fits "OK 12ab" but not "OKAY".
  auto is = [](const std::string& line, std::string_view command) {
    return line == command || line.starts_with(std::string(command) + " ");
  };
  // EXTERNAL without an identity: the bus takes the one the kernel gives it.
  if (!SendAll(fd_.get(), std::string_view("\0AUTH EXTERNAL\r\n", 16), deadline)) return false;
  std::optional<std::string> line = ReadLine(deadline);
  if (line && is(*line, "DATA")) {
    if (!SendAll(fd_.get(), "DATA\r\n", deadline)) return false;
    line = ReadLine(deadline);
  }
  if (line && is(*line, "REJECTED")) {
    // A bus that wants the identity named gets the running user's.
    if (!SendAll(fd_.get(), "AUTH EXTERNAL " + HexOf(std::to_string(fs().GetUid())) + "\r\n", deadline)) return false;
    line = ReadLine(deadline);
  }
  if (!line) return false;
  if (!is(*line, "OK")) {
    closed_ = true;
    return false;
  }
  // BEGIN gets no answer: after it both sides speak messages, so in_ is from then on read by
  // NextMessage.
  return SendAll(fd_.get(), "BEGIN\r\n", deadline);
}

std::optional<dbus::Message> SessionBus::NextMessage(const Deadline& deadline) {
  for (;;) {
    // A length of 0 is taken as not known yet, so it leads to another read, just like a length
    // beyond what in_ holds.
    const std::optional<std::size_t> length = dbus::MessageLength(in_);
    if (!length) {
      closed_ = true;  // not a message: nothing after it can be read either
      return std::nullopt;
    }
    if (*length > 0 && in_.size() >= *length) {
      std::optional<dbus::Message> message = dbus::DecodeMessage(std::string_view(in_).substr(0, *length));
      in_.erase(0, *length);
      if (!message) {
        closed_ = true;
        return std::nullopt;
      }
      return message;
    }
    if (!Fill(deadline)) return std::nullopt;
  }
}

std::optional<dbus::Message> SessionBus::Call(dbus::MethodCall call, const Deadline& deadline) {
  if (closed_) return std::nullopt;
  // Counted up before use, so the first call is number 1: D-Bus does not allow serial 0.
  const std::uint32_t serial = ++serial_;
  if (!SendAll(fd_.get(), dbus::EncodeMethodCall(call, serial), deadline)) return std::nullopt;
  // Only the matching serial ends the wait: if call 2 ran out of time and its reply comes while
  // call 3 waits, 2 is not 3 and the reply is dropped.
  for (;;) {
    std::optional<dbus::Message> message = NextMessage(deadline);
    if (!message) return std::nullopt;
    if (message->type == dbus::MessageType::Signal) {
      signals_.push_back(std::move(*message));
    } else if ((message->type == dbus::MessageType::MethodReturn || message->type == dbus::MessageType::Error) &&
               message->replySerial == serial) {
      return message;
    }
    // Anything else (a call to us, a late reply) is no answer to this call.
  }
}

// Kept signals go out first, since they arrived before anything still unread, and they are handed
// out even after the bus hung up. A reply met while waiting here is dropped.
std::optional<dbus::Message> SessionBus::NextSignal(const Deadline& deadline) {
  for (;;) {
    if (!signals_.empty()) {
      dbus::Message message = std::move(signals_.front());
      signals_.pop_front();
      return message;
    }
    std::optional<dbus::Message> message = NextMessage(deadline);
    if (!message) return std::nullopt;
    if (message->type == dbus::MessageType::Signal) return message;
  }
}

}  // namespace quill
