#pragma once
// SaveDate.lst: the first-seen date of each file, shared by both programs.
// Records back to back (FilePath, SizeText, Attributes, Modified, FirstSeen);
// each look-up-and-update holds an flock on the file. An index of the file is
// kept between calls and rebuilt when the file changed under it.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace quill {

class FirstSeenStore {
 public:
  explicit FirstSeenStore(std::string programDirectory);

  // The date (OLE) from which the file has been seen unchanged; records it
  // when new or changed. InvalidArgument when the file does not exist; a
  // damaged store raises ReadError.
  double FirstSeenDate(const std::string& path);

 private:
  std::string path_;
  // ... index state is the implementer's
  std::unordered_map<std::string, std::uint64_t> index_;  // lower-cased path -> record offset
  std::uint64_t indexedLength_ = 0;
  std::int64_t indexedInode_ = -1;
  std::int64_t indexedMtimeNs_ = -1;
};

}  // namespace quill
