/*
 * Tests for room by really reserving one contiguous range with no access, then unmapping it again.
 */
#include "platform/address_space.h"

#include "platform/file_system.h"

namespace quill {

bool HasAddressSpaceFor(std::size_t bytes) {
  void* room = fs().Mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  fs().Munmap(room, bytes);
  return true;
}

}  // namespace quill
