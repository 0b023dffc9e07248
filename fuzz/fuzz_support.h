#pragma once
// Shared by the fuzz targets: a scratch folder per process and a user
// interaction that shows nothing.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/interaction.h"

namespace quill::fuzz {

// Below $QUILL_FUZZ_SCRATCH when set (scripts/fuzz.sh makes it on tmpfs, so the
// readers' file work stays cheap, and removes it however the run ends), else
// on tmpfs or in /tmp; removed when the process ends normally.
class Scratch {
 public:
  Scratch() {
    const char* parent = std::getenv("QUILL_FUZZ_SCRATCH");
    path = parent && *parent ? std::string(parent) : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path += "/quillfuzz.XXXXXX";
    if (!mkdtemp(path.data())) throw std::runtime_error("no scratch folder");
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

inline const std::string& ScratchFolder() {
  static const Scratch scratch;
  return scratch.path;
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
