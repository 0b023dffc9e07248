#include "platform/window_places.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>

namespace quill {
namespace {

// The rectangle a slot holds; nullopt for anything else (empty, not yet written, damaged).
std::optional<ScreenRect> ReadPlace(int fd) {
  char text[64];
  const ssize_t n = fs().PRead(fd, text, sizeof text - 1, 0);
  if (n <= 0) return std::nullopt;
  text[n] = '\0';
  ScreenRect r;
  if (std::sscanf(text, "%d %d %d %d", &r.x, &r.y, &r.width, &r.height) != 4 || r.width <= 0 || r.height <= 0)
    return std::nullopt;
  return r;
}

// Moves r by step (down or up) past every rectangle it covers, as often as that
// uncovers another; false when it leaves the screen on the way.
bool MovePast(ScreenRect& r, const std::vector<ScreenRect>& others, const ScreenRect& screen, bool down) {
  for (std::size_t round = 0; round <= others.size(); ++round) {
    const ScreenRect* covered = nullptr;
    for (const ScreenRect& o : others)
      if (r.Overlaps(o) && (!covered || (down ? o.bottom() > covered->bottom() : o.y < covered->y))) covered = &o;
    if (!covered) return r.y >= screen.y && r.bottom() <= screen.bottom();
    r.y = down ? covered->bottom() : covered->y - r.height;
  }
  return false;
}

}  // namespace

bool ScreenRect::Overlaps(const ScreenRect& o) const {
  return x < o.x + o.width && o.x < x + width && y < o.bottom() && o.y < bottom();
}

WindowPlaces WindowPlaces::Join(const RuntimeFolder& folder, const std::string& name) {
  WindowPlaces places;
  if (folder.path.empty()) return places;
  const Fd dir(fs().Open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
  if (!dir.valid()) return places;
  for (int n = 0; n < kSlots; ++n) {
    const std::string slot = name + "-" + std::to_string(n) + ".place";
    Fd fd(fs().OpenAt(dir.get(), slot.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600));
    struct stat st {};
    // Only a file of the user's own: another one's could say anything.
    if (!fd.valid() || fs().Fstat(fd.get(), &st) < 0 || !S_ISREG(st.st_mode) || st.st_uid != fs().GetUid())
      continue;
    if (fs().Flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      // Free: the first one is this copy's; later free ones stand for nothing.
      if (!places.mine_.valid()) {
        fs().Ftruncate(fd.get(), 0);
        places.mine_ = std::move(fd);
      }
    } else if (const auto rect = ReadPlace(fd.get())) {
      places.others_.push_back(*rect);
    }
  }
  return places;
}

void WindowPlaces::Record(const ScreenRect& r) {
  if (!mine_.valid()) return;
  const std::string text = std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
                           std::to_string(r.height) + "\n";
  // One short write over the old text; a longer old one leaves a tail that the reader never reads.
  if (fs().PWrite(mine_.get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()))
    fs().Ftruncate(mine_.get(), static_cast<off_t>(text.size()));
}

ScreenRect PlaceClearOf(const ScreenRect& wanted, const std::vector<ScreenRect>& others, const ScreenRect& screen) {
  for (bool down : {true, false}) {
    ScreenRect r = wanted;
    if (MovePast(r, others, screen, down)) return r;
  }
  return wanted;
}

}  // namespace quill
