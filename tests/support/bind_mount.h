#pragma once
// A bind mount for the length of a test, undone (detached) when it ends. It
// must be declared after the temporary folders it joins, so that it is undone
// before they are removed: removing the mount point's folder would otherwise
// reach through it.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quill::testing {

class BindMount {
 public:
  BindMount(const std::string& source, const std::string& target) : target_(target) {
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0) {
      mounted_ = true;
    } else {
      reason_ = std::string("cannot bind-mount here: ") + std::strerror(errno);
    }
  }
  ~BindMount() {
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string target_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace quill::testing
