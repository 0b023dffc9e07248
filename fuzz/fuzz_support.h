#pragma once
// Shared by the fuzz targets: a scratch folder per process (on tmpfs when
// there is one, so the readers' file work stays cheap) and a user interaction
// that shows nothing.
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/interaction.h"

namespace quill::fuzz {

inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/quillfuzz.XXXXXX" : "/tmp/quillfuzz.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
    return pattern;
  }();
  return folder;
}

// Replaces path by exactly these bytes (test harness only, not the product's writer).
inline void PutFile(const std::string& path, const unsigned char* data, std::size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

class SilentInteraction : public Interaction {
 public:
  void ShowMessage(const Message&) override {}
  bool AskYesNo(const Message&, MessageIcon) override { return false; }
  std::string InputBox(const Message&, const std::string&) override { return {}; }
  std::string PickFolder() override { return NoFolderPicked(); }
};

}  // namespace quill::fuzz
