/*
 * Routes time readings through one global pointer, which starts at the built-in system clock and
 * can be swapped.
 */
#include "platform/clock.h"

#include <chrono>

#include "platform/ole_date.h"

namespace quill {

std::time_t SystemClock::Now() { return std::time(nullptr); }
std::uint32_t SystemClock::TickCount() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Keeps the low 32 bits of a steady count, so changing the wall time does not move it.
  return static_cast<std::uint32_t>(ms.count());
}

namespace {
SystemClock g_system;
Clock* g_clock = &g_system;
}  // namespace

Clock& clock() { return *g_clock; }
void SetClock(Clock* c) { g_clock = c ? c : &g_system; }
double NowOleDate() { return OleDateFromTime(clock().Now()); }

}  // namespace quill
