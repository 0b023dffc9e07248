#pragma once
// One deadline over a whole exchange (connecting, a request, its answer):
// every wait on the way asks how much of it is left.
#include <cstdint>

#include "platform/clock.h"

namespace quill {

class Deadline {
 public:
  explicit Deadline(int ms) : start_(clock().TickCount()), ms_(static_cast<std::uint32_t>(ms < 0 ? 0 : ms)) {}
  // Milliseconds left, 0 once it has passed.
  int Left() const {
    const std::uint32_t spent = clock().TickCount() - start_;  // wraps modulo 2^32
    return spent >= ms_ ? 0 : static_cast<int>(ms_ - spent);
  }

 private:
  std::uint32_t start_, ms_;
};

}  // namespace quill
