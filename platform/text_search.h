#pragma once
// Searching a text for another, by bytes.
#include <cstdint>
#include <string>

namespace quill {

// 1-based position of the last (possibly overlapping) occurrence; 0 for none.
std::int32_t LastPosition(const std::string& text, const std::string& needle);

}  // namespace quill
