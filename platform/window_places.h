#pragma once
// Where the windows of a program's running copies stand, so that a later copy
// does not cover an earlier one. Each copy that shows its window holds a
// slot: a file "<name>-<n>.place" in the user's runtime folder, locked for as
// long as the copy runs and holding its window's rectangle. The kernel drops
// the lock of a copy that ends, however it ends, so a slot whose lock is free
// stands for nothing, whatever it holds. The first copy answers nobody: it
// may be busy with its work while a later one looks.
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/single_instance.h"

namespace quill {

// A rectangle of the screen in pixels.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  int bottom() const { return y + height; }
  bool Overlaps(const ScreenRect& other) const;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

class WindowPlaces {
 public:
  static constexpr int kSlots = 8;

  // Takes the first free slot of name in folder (a folder FindRuntimeFolder
  // trusts) and reads the rectangles of the slots that other copies hold.
  // Without a folder, or with every slot held, it holds none and knows none.
  static WindowPlaces Join(const RuntimeFolder& folder, const std::string& name);
  WindowPlaces() = default;
  WindowPlaces(WindowPlaces&&) = default;
  WindowPlaces& operator=(WindowPlaces&&) = default;

  // Where the windows of the other copies stand (a slot taken but not yet
  // recorded is left out: that copy places itself after this one).
  const std::vector<ScreenRect>& others() const { return others_; }
  // Keeps where this copy's window now stands; nothing without a slot.
  void Record(const ScreenRect& rect);

 private:
  Fd mine_;
  std::vector<ScreenRect> others_;
};

// Where a window wanted at wanted stands clear of others on screen: moved
// down below each one it would cover; when that runs off the screen's
// bottom, moved up above them instead; when neither fits, at wanted.
ScreenRect PlaceClearOf(const ScreenRect& wanted, const std::vector<ScreenRect>& others, const ScreenRect& screen);

}  // namespace quill
