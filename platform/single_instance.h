#pragma once
// One running copy of a program per user: the first start holds a lock in the
// user's runtime folder for as long as it runs and listens on a socket beside
// it; a later start hands its request to the first one over that socket and
// ends. The lock decides who is first, so two starts at the same moment end
// as one, and a crashed first start leaves nothing that stops the next: the
// kernel drops its lock, and the next first start replaces its socket.
//
// Nothing of another user is trusted: the runtime folder, our folder in it,
// the lock and the socket must belong to the running user, and both ends of a
// connection check the other's user. Without such a folder the program runs
// alone (and says so). Every wait has a deadline.
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/file_system.h"

namespace quill {

// The folder of the rendezvous: runtimeDir + "/quillsweep", created 0700;
// runtimeDir itself must be absolute, a folder (not a link) of the running
// user with no rights for anyone else. Empty with why set when there is none.
struct RuntimeFolder {
  std::string path;
  std::string why;
};
RuntimeFolder FindRuntimeFolder(const char* runtimeDir);

// A request from a later start: its lines, without their line ends.
struct InstanceRequest {
  std::string command;  // "show", "history 2026-12-20", ...
  std::string token;    // the launcher's activation token, when the start had one
};

enum class InstanceRole {
  First,   // this start runs; listener() takes the requests of later ones
  Later,   // another start of the same user runs; hand it the request
  Alone,   // no safe place to meet: this start runs without the others knowing
};

class SingleInstance {
 public:
  static constexpr int kRequestBytes = 1024;

  // Takes the lock of name ("quillconf") in folder, or finds that another
  // start holds it. A failure on the way is Alone with its reason in note().
  static SingleInstance Claim(const RuntimeFolder& folder, const std::string& name);
  // The first start's socket goes with it.
  ~SingleInstance();
  SingleInstance(SingleInstance&&) = default;
  SingleInstance& operator=(SingleInstance&&) = default;

  InstanceRole role() const { return role_; }
  // For Alone: what to tell the user.
  const std::string& note() const { return note_; }
  // For First: the listening socket (non-blocking), for the event loop to watch.
  int listener() const { return listener_.get(); }

  // For First: one waiting connection's request, read within timeoutMs and
  // answered "ok"; nullopt when none was waiting, the peer is another user,
  // or the request did not arrive whole in time.
  std::optional<InstanceRequest> TakeRequest(int timeoutMs);

  enum class Delivery {
    Answered,     // the first start took the request
    NotAnswered,  // sent, but no answer within the time: it is busy or hung
    NoOne,        // no first start could be reached
  };
  struct Handed {
    Delivery delivery = Delivery::NoOne;
    pid_t peer = 0;     // the first start's process, when it was reached
    std::string why;    // for NoOne
  };
  // For Later: connects (for up to timeoutMs while the first start is still
  // setting up its socket), sends request and waits for the answer, all
  // within timeoutMs.
  Handed Hand(const InstanceRequest& request, int timeoutMs);

 private:
  SingleInstance() = default;
  static SingleInstance Try(const RuntimeFolder& folder, const std::string& name);

  InstanceRole role_ = InstanceRole::Alone;
  std::string note_;
  std::string socketName_, socketPath_;
  Fd folder_, lock_, listener_;
};

}  // namespace quill
