// SaveDate.lst: the first-seen look-up over whatever the store holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/first_seen.h"
#include "fuzz_support.h"
#include "platform/errors.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = fuzz::ScratchFolder();
  static const std::string probe = [&] {
    const std::string path = dir + "/probe.txt";
    fuzz::PutFile(path, reinterpret_cast<const unsigned char*>("probe"), 5);
    return path;
  }();
  fuzz::PutFile(dir + "/SaveDate.lst", data, size);
  FirstSeenStore store(dir);
  try {
    const double first = store.FirstSeenDate(probe);
    // Recorded now, so the next look-up of the unchanged file gives the same date.
    if (store.FirstSeenDate(probe) != first) std::abort();
  } catch (const QuillError& e) {
    if (e.kind() != ErrorKind::ReadError) std::abort();
  }
  return 0;
}
