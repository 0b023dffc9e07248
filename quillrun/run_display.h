#pragma once
// What the run shows and asks of the window, without Qt: the window fMain
// implements it, tests implement it with a recording fake.
#include <cstdint>
#include <string>

#include "engine/interpreter.h"

namespace quill {

// The two label pairs of the strip. ShowProgress (lbFile) comes from the
// interpreter's ProgressDisplay. Every change is repainted at once.
class RunDisplay : public ProgressDisplay {
 public:
  // line 0 is Label(0), line 1 is Label(1).
  virtual void ShowPhase(int line, const std::string& text) = 0;
  virtual void ShowFolder(const std::string& text) = 0;  // lbFolder
};

class RunWindow : public RunDisplay {
 public:
  // Places the window's left edge at leftPercent of the screen width and its
  // top at topPercent of the height, shows it, repaints it and keeps it on top.
  virtual void PlaceAndShow(double leftPercent, double topPercent) = 0;
  // comCTRL(1) and comCTRL(2).
  virtual void ShowButtons(bool visible) = 0;
  // Lets the window system deliver events for at most timeoutMs milliseconds,
  // idle while nothing happens. Returns the index of the button clicked
  // meanwhile (1 or 2), 0 when none was.
  virtual int WaitForEvents(std::uint32_t timeoutMs) = 0;
};

}  // namespace quill
