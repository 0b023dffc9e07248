#pragma once
// Little-endian encoders for the bytes tests expect in the system's files,
// kept apart from the product's own encoder so that a fault there shows.
#include <cstdint>
#include <cstring>
#include <string>

namespace quill::testing {

inline std::string I16(std::int16_t v) { return {char(v & 0xff), char((v >> 8) & 0xff)}; }
inline std::string I32(std::int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += char((std::uint32_t(v) >> (8 * i)) & 0xff);
  return s;
}
inline std::string Dbl(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  std::string s;
  for (int i = 0; i < 8; ++i) s += char((bits >> (8 * i)) & 0xff);
  return s;
}
inline std::string Str(const std::string& t) { return I16(std::int16_t(t.size())) + t; }

}  // namespace quill::testing
