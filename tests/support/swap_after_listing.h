#pragma once
// A file system that puts a link to another folder in the place of a folder
// as soon as the first listing has been read to its end: whatever is done
// afterwards must still reach the folder that was listed, never the link's
// target.
#include <filesystem>
#include <string>

#include "platform/file_system.h"

namespace quill::testing {

class SwapForLinkAfterListing : public FileSystem {
 public:
  SwapForLinkAfterListing(std::string folder, std::string target)
      : folder_(std::move(folder)), target_(std::move(target)) {}
  struct dirent* ReadDir(DIR* dir) override {
    struct dirent* entry = FileSystem::ReadDir(dir);
    if (entry == nullptr && !swapped_) {
      swapped_ = true;
      std::filesystem::rename(folder_, folder_ + ".moved");
      std::filesystem::create_directory_symlink(target_, folder_);
    }
    return entry;
  }
  bool swapped() const { return swapped_; }

 private:
  std::string folder_, target_;
  bool swapped_ = false;
};

}  // namespace quill::testing
