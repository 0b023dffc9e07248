#pragma once
// Room left under the process's address-space limit (ulimit -v): libraries
// that find no memory while a window opens do not all fail cleanly, some
// crash, so a program makes sure of the room before it starts them.
#include <cstddef>

namespace quill {

// Whether bytes more of address space may still be mapped now: maps that
// much, inaccessible and uncommitted, and gives it back at once.
bool HasAddressSpaceFor(std::size_t bytes);

}  // namespace quill
