/*
 * Finds the last match by repeated forward searches.
 */
#include "platform/text_search.h"

namespace quill {

std::int32_t LastPosition(const std::string& text, const std::string& needle) {
  if (needle.empty()) return 0;
  std::int32_t result = 0;
  for (;;) {
    const auto p = text.find(needle, static_cast<std::size_t>(result));
    if (p == std::string::npos) return result;
    // Both the 1-based answer and the next start: "aa" in "aaa" gives 1, then 2.
    result = static_cast<std::int32_t>(p) + 1;
  }
}

}  // namespace quill
