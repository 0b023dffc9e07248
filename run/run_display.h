#pragma once
// What the run shows and asks of the window, without Qt: the window fMain
// implements it, tests implement it with a recording fake.
#include <cstdint>
#include <string>

#include "engine/interpreter.h"
#include "platform/message.h"

namespace quill {

// The phase words' labels: Label(0) on the upper line, Label(1) on the lower.
enum class PhaseLine { Upper = 0, Lower = 1 };

// comCTRL(index): "待機中止" ends the wait, "処理中止" ends the program.
enum class StripButton { None = 0, StopWaiting = 1, Cancel = 2 };

// The two label pairs of the strip. ShowProgress (lbFile) comes from the
// interpreter's ProgressDisplay. Every change is repainted at once; the
// window shows each message in its language.
class RunDisplay : public ProgressDisplay {
 public:
  virtual void ShowPhase(PhaseLine line, const Message& text) = 0;
  virtual void ShowFolder(const Message& text) = 0;  // lbFolder: a folder, or the countdown
};

class RunWindow : public RunDisplay {
 public:
  // Places the window's left edge at leftPercent of the screen width and its
  // top at topPercent of the height, shows it, repaints it and keeps it on top.
  virtual void PlaceAndShow(double leftPercent, double topPercent) = 0;
  // comCTRL(1) and comCTRL(2).
  virtual void ShowButtons(bool visible) = 0;
  // While the run waits for a lock that another program holds: which file it
  // waits for and for how long at most; EndLockWait puts back what was shown.
  virtual void ShowLockWait(const std::string& path) = 0;
  virtual void EndLockWait() = 0;
  // Lets the window system deliver events for at most timeoutMs milliseconds,
  // idle while nothing happens. Returns the button clicked meanwhile, or None.
  virtual StripButton WaitForEvents(std::uint32_t timeoutMs) = 0;
};

}  // namespace quill
