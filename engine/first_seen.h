#pragma once
// SaveDate.lst: the first-seen date of each file, shared by both programs.
// Records back to back (FilePath, SizeText, Attributes, Modified, FirstSeen);
// each look-up-and-update holds an flock on the file. An index of the file is
// kept between calls and rebuilt when the file changed under it.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/file_listing.h"

namespace quill {

// ReadOnly answers as ReadWrite would but never creates, locks for writing or
// writes the store: a file it does not hold (or holds for other contents)
// counts as first seen now. For a dry run that must leave everything as it was.
enum class FirstSeenAccess { ReadWrite, ReadOnly };

class FirstSeenStore {
 public:
  explicit FirstSeenStore(std::string programDirectory, FirstSeenAccess access = FirstSeenAccess::ReadWrite);

  // The date (OLE) from which the file has been seen unchanged; records it
  // when new or changed. InvalidArgument when the file does not exist; a
  // damaged store raises ReadError.
  // readFacts reads the file's facts (nullopt when there is none); it is
  // called under the lock. Without it, the path is looked up as it stands.
  using FactsReader = std::function<std::optional<FileFacts>()>;
  double FirstSeenDate(const std::string& path, const FactsReader& readFacts = {});

 private:
  // What identifies the file's content as it was when the index was made.
  struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = -1;
    std::int64_t ctimeNs = -1;
    bool operator==(const FileState&) const = default;
  };

  void BringIndexUpToDate(int fd, const FileState& now);
  void IndexRange(int fd, std::uint64_t from, std::uint64_t to);
  void Rebuild(int fd, const FileState& now);

  std::string path_;
  FirstSeenAccess access_;
  std::unordered_map<std::string, std::uint64_t> index_;  // lower-cased path -> first live record
  FileState indexed_;
  bool hasIndex_ = false;
};

}  // namespace quill
