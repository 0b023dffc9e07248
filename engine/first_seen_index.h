#pragma once
// SaveDate.idx: where the first live record of each path stands in
// SaveDate.lst, so that a look-up reads its own record and no other. A hash
// table of slots (the path's hash, the record's offset) behind a header that
// names the state of the store it describes (device, inode, size, times).
// It is only a cache: a header that does not name the store as it is now, a
// file of the wrong size or a slot that fails its check is never trusted, and
// the store is indexed again from its first record. Every slot found is
// confirmed against the record it points at, so a hash shared by two paths
// never answers for the other.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/file_identity.h"
#include "platform/file_system.h"

namespace quill {

// Raised by a look-up that meets a slot which cannot be what the index wrote.
struct FirstSeenIndexDamaged {};

class FirstSeenIndex {
 public:
  explicit FirstSeenIndex(std::string path) : path_(std::move(path)) {}

  static std::uint64_t HashOf(std::string_view path);

  // Forgets the table and closes the file.
  void Reset();
  bool ready() const { return ready_; }
  // Whether Save has anything to write.
  bool changed() const { return ready_ && (rewrite_ || !dirty_.empty()); }
  // An empty table in memory with room for records paths.
  void StartEmpty(std::size_t records);
  // Opens the index file when its header names store as it is now. With many
  // look-ups to come the slots are read at once, otherwise each when probed.
  bool Load(const FileIdentity& store, std::size_t lookUps);

  // The slots that hold hash, in probe order: visit(offset) is called for
  // each until it returns true, and the slot it stopped at is returned; with
  // none, the empty slot where the path belongs is returned and found false.
  template <typename Visit>
  std::size_t Find(std::uint64_t hash, Visit visit, bool& found) {
    const std::size_t mask = slotCount_ - 1;
    for (std::size_t i = hash & mask, probes = 0; probes < slotCount_; i = (i + 1) & mask, ++probes) {
      const Slot s = SlotAt(i);
      if (s.hash == 0) {
        found = false;
        return i;
      }
      if (s.hash == hash && visit(s.offset)) {
        found = true;
        return i;
      }
    }
    throw FirstSeenIndexDamaged{};  // a table without an empty slot is not one this code made
  }
  // Puts the record at offset in slot (one Find returned), for a path of hash.
  void Put(std::size_t slot, std::uint64_t hash, std::uint64_t offset);

  // Writes what changed (or the whole table, through a scratch file and a
  // rename) for store in the state it is now in.
  void Save(const FileIdentity& store);

 private:
  struct Slot {
    std::uint64_t hash = 0;    // 0: empty
    std::uint64_t offset = 0;  // of the record in the store
  };
  static Slot DecodeSlot(const char* bytes);
  Slot SlotAt(std::size_t i);
  void ReadAll();
  void Grow();
  std::string Header(const FileIdentity& store, bool valid) const;
  void WriteWhole(const FileIdentity& store);

  std::string path_;
  bool ready_ = false;
  std::size_t slotCount_ = 0;  // a power of two
  std::size_t used_ = 0;
  // Either every slot (whole_), or the group of slots read last and the
  // slots changed since the file was read.
  bool whole_ = false;
  std::vector<Slot> slots_;
  std::size_t groupStart_ = SIZE_MAX;
  std::size_t groupCount_ = 0;
  std::array<Slot, 4> group_{};
  std::unordered_map<std::size_t, Slot> changed_;
  std::unordered_set<std::size_t> dirty_;
  bool rewrite_ = false;  // the file must be written anew (made here, grown)
  Fd fd_;                 // of the file the slots are read from, while they are
};

}  // namespace quill
