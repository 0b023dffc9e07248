#pragma once
// The two orders of names, both without regard to ASCII case. Inline: the
// listings and the working lists sort many thousands of names with them.
#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/text_chars.h"

namespace quill {

// The first difference of a and b over their common length, each byte folded
// by Fold: negative, 0 (none) or positive.
template <char (*Fold)(char)>
inline int CompareFolded(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(Fold(a[i]));
    const auto y = static_cast<unsigned char>(Fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The listings' order: bytes compared upper-cased, so "_" follows the letters
// as in an NTFS folder; names equal but for case are ordered by their bytes,
// so a listing has one fixed order.
inline bool NameLess(std::string_view a, std::string_view b) {
  if (const int c = CompareFolded<AsciiUpperChar>(a, b)) return c < 0;
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The working lists' order: bytes compared lower-cased, so "_" comes before
// the letters; entries equal but for case are equal, so a stable sort keeps
// them in their order of arrival.
inline bool CaselessLess(std::string_view a, std::string_view b) {
  if (const int c = CompareFolded<AsciiLowerChar>(a, b)) return c < 0;
  return a.size() < b.size();
}

}  // namespace quill
