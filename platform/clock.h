#pragma once
// The injectable clock: every reading of the present moment and of the
// millisecond tick goes through here, so tests of ages and of the countdown
// set the time instead of sleeping.
#include <cstdint>
#include <ctime>

namespace quill {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::time_t Now() = 0;             // whole seconds, POSIX time
  virtual std::uint32_t TickCount() = 0;     // milliseconds, wraps modulo 2^32
};

class SystemClock : public Clock {
 public:
  std::time_t Now() override;
  std::uint32_t TickCount() override;
};

// A clock that tests move by hand.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::time_t now = 0, std::uint32_t tick = 0) : now_(now), tick_(tick) {}
  std::time_t Now() override { return now_; }
  std::uint32_t TickCount() override { return tick_; }
  void Set(std::time_t now) { now_ = now; }
  void AdvanceSeconds(std::int64_t s) { now_ += s; tick_ += static_cast<std::uint32_t>(s * 1000); }
  void AdvanceTicks(std::uint32_t ms) { tick_ += ms; }

 private:
  std::time_t now_;
  std::uint32_t tick_;
};

Clock& clock();
// nullptr restores the system clock. Not thread-safe: set it before work starts.
void SetClock(Clock* clock);

// The present moment as an OLE date in local time.
double NowOleDate();

}  // namespace quill
