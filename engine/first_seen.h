#pragma once
// SaveDate.lst: the first-seen date of each file, shared by both programs.
// Records back to back (FilePath, SizeText, Attributes, Modified, FirstSeen).
// Every look-up-and-update holds an flock on the file. Where each path's
// first live record stands is kept in SaveDate.idx beside it
// (engine/first_seen_index.h), so a look-up reads its own record and no
// other; the store is indexed from its first record again whenever that
// index does not describe the store as it is.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string_view>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/first_seen_index.h"
#include "platform/file_identity.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"

namespace quill {

// ReadOnly answers as ReadWrite would but never creates, locks for writing or
// writes the store: a file it does not hold (or holds for other contents)
// counts as first seen now, and is remembered so in memory, as the store
// would hold it after a run. For a dry run that must leave everything as it was.
enum class FirstSeenAccess { ReadWrite, ReadOnly };

class FirstSeenStore {
 public:
  // A record as it stands in the file.
  struct Known {
    std::uint64_t offset = 0;
    std::uint32_t encodedSize = 0;
    std::int64_t length = -1;  // SizeText as a number; -1 when it reads as none
    std::uint8_t attributes = 0;
    double modified = 0;
    double firstSeen = 0;
  };

 public:
  explicit FirstSeenStore(std::string programDirectory, FirstSeenAccess access = FirstSeenAccess::ReadWrite);

  // Reads the file's facts (nullopt when there is none); it is called under
  // the lock. Without it, the path is looked up as it stands.
  using FactsReader = std::function<std::optional<FileFacts>()>;

  // The date (OLE) from which the file has been seen unchanged; records it
  // when new or changed. InvalidArgument when the file does not exist; a
  // damaged store raises ReadError. One look-up is a Pass of its own.
  double FirstSeenDate(const std::string& path, const FactsReader& readFacts = {});

  // The look-ups of one filter pass: the store is opened, locked and checked
  // against its index once, each file's facts are read once, under the lock,
  // and new records are written in few writes. Finish (or the destructor,
  // which swallows a failure) writes what is left and lets the store go.
  // The present moment is read once, when the pass begins: every record it
  // makes is dated by it, and the filter ages every file against it.
  class Pass {
   public:
    explicit Pass(FirstSeenStore& store);
    // The pass's present moment (OLE date).
    double now() const { return now_; }
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // As FirstSeenDate, but nullopt when no file (a folder is none) is at path.
    std::optional<double> FirstSeenDate(const std::string& path, const FactsReader& readFacts = {});
    void Finish();
    // How many look-ups are coming at most: room for their records is made once.
    void ExpectLookUps(std::size_t count) { expected_ = count; }

   private:
    // The first live record of a path and the index's slot for it.
    struct Found;
    void Open();
    void Flush();
    void Rebuild();
    Found Locate(std::string_view key);
    // The record at offset of the store (or among the records not yet
    // written); nullopt when no whole live record starts there.
    std::optional<std::pair<std::string_view, Known>> RecordAt(std::uint64_t offset);

    FirstSeenStore& store_;
    Fd fd_;
    std::uint64_t end_ = 0;  // of the file; records not yet written follow it in pending_
    std::string pending_;
    bool wrote_ = false;
    std::size_t expected_ = 0;
    bool noStore_ = false;  // read-only, and there is no store yet: every file is new
    const double now_;
  };

 private:
  struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  std::string path_;
  FirstSeenAccess access_;
  FirstSeenIndex index_;
  FileIdentity seen_;  // the store's state the index, the window and remembered_ belong to
  // Bytes of the store from windowStart_, read for the records looked up (a
  // filter meets the records of one folder close to each other); a small
  // store is held whole.
  std::uint64_t windowStart_ = 0;
  std::string window_;
  // Read-only: what a run would have recorded, by path exactly as looked up.
  std::unordered_map<std::string, Known, TransparentHash, std::equal_to<>> remembered_;
};

}  // namespace quill
