#pragma once
// The compiler of the folder texts of versions 1.40 to 1.66
// ("*.tmp"+"*.bak"-"keep.bak";) into instruction slots.
#include <cstdint>
#include <string>
#include <vector>

namespace quill {

struct CompiledSlot {
  std::uint8_t opcode;
  std::string argument;
};

std::vector<CompiledSlot> CompileFolderText(const std::string& text);

}  // namespace quill
