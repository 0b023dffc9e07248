#include "engine/first_seen_index.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/program_file.h"

namespace quill {

namespace {

constexpr char kMagic[8] = {'Q', 'S', 'I', 'D', 'X', '1', '\0', '\0'};
constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kSlotBytes = 16;
constexpr std::size_t kGroup = 4;  // slots read together when probed one by one
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << 48) - 1;
// Read every slot at once when that costs no more than probing each look-up's group.
constexpr std::size_t kWholeBytesPerLookUp = 256;

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// 16 bits that a slot written by this code carries beside its offset.
std::uint64_t SlotCheck(std::uint64_t hash, std::uint64_t offset) {
  return Mix(hash ^ (offset * 0x9e3779b97f4a7c15ULL)) >> 48;
}

void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
std::uint64_t GetU64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}
std::uint64_t HashBytes(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
  return Mix(h);
}

// Exactly count bytes from offset; a read error or a short file is an index not to trust.
std::string ReadExactly(int fd, std::uint64_t offset, std::size_t count) {
  std::string bytes;
  try {
    bytes = ReadAt(fd, offset, count);
  } catch (const QuillError&) {
    throw FirstSeenIndexDamaged{};
  }
  if (bytes.size() != count) throw FirstSeenIndexDamaged{};
  return bytes;
}

void StoreU64(char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// A slot as the file holds it: the hash, then the offset with its check in the top 16 bits.
void EncodeSlot(char* p, std::uint64_t hash, std::uint64_t offset) {
  StoreU64(p, hash);
  StoreU64(p + 8, hash == 0 ? 0 : (offset & kOffsetMask) | (SlotCheck(hash, offset) << 48));
}

}  // namespace

// An empty slot is all zeros; any other must carry its check.
FirstSeenIndex::Slot FirstSeenIndex::DecodeSlot(const char* p) {
  const std::uint64_t hash = GetU64(p);
  const std::uint64_t word = GetU64(p + 8);
  const Slot s{hash, word & kOffsetMask};
  if (hash == 0 ? word != 0 : (word >> 48) != SlotCheck(hash, s.offset)) throw FirstSeenIndexDamaged{};
  return s;
}

std::uint64_t FirstSeenIndex::HashOf(std::string_view path) {
  const std::uint64_t h = HashBytes(path);
  return h == 0 ? 1 : h;  // 0 marks an empty slot
}

void FirstSeenIndex::Reset() {
  ready_ = false;
  slotCount_ = used_ = 0;
  whole_ = rewrite_ = false;
  slots_.clear();
  slots_.shrink_to_fit();
  groupStart_ = SIZE_MAX;
  changed_.clear();
  dirty_.clear();
  fd_ = Fd();
}

void FirstSeenIndex::StartEmpty(std::size_t records) {
  Reset();
  slotCount_ = 1024;
  while (slotCount_ * 7 / 10 < records + 1) slotCount_ *= 2;
  slots_.assign(slotCount_, Slot{});
  whole_ = true;
  rewrite_ = true;
  ready_ = true;
}

std::string FirstSeenIndex::Header(const FileIdentity& store, bool valid) const {
  std::string out(kMagic, sizeof kMagic);
  PutU64(out, static_cast<std::uint64_t>(store.device));
  PutU64(out, static_cast<std::uint64_t>(store.inode));
  PutU64(out, static_cast<std::uint64_t>(store.size));
  PutU64(out, static_cast<std::uint64_t>(store.mtimeNs));
  PutU64(out, static_cast<std::uint64_t>(store.ctimeNs));
  PutU64(out, slotCount_);
  PutU64(out, used_);
  // An index being changed carries a check that no header matches.
  PutU64(out, HashBytes(out) ^ (valid ? 0 : 1));
  out.resize(kHeaderBytes, '\0');
  return out;
}

bool FirstSeenIndex::Load(const FileIdentity& store, std::size_t lookUps) {
  Reset();
  try {
    fd_ = OpenProgramFile(path_, O_RDONLY, WhenMissing::Fail);
  } catch (const QuillError&) {
    return false;  // none yet, or not a file of ours to read: the store is indexed anew
  }
  std::string headerBytes;
  try {
    headerBytes = ReadExactly(fd_.get(), 0, kHeaderBytes);
  } catch (const FirstSeenIndexDamaged&) {
    return Reset(), false;
  }
  const char* header = headerBytes.data();
  struct stat st {};
  if (fs().Fstat(fd_.get(), &st) < 0) return Reset(), false;
  const std::uint64_t slots = GetU64(header + 48);
  const std::uint64_t used = GetU64(header + 56);
  slotCount_ = static_cast<std::size_t>(slots);
  used_ = static_cast<std::size_t>(used);
  const bool sound = std::memcmp(header, kMagic, sizeof kMagic) == 0 && slots >= 1024 && (slots & (slots - 1)) == 0 &&
                     used < slots && Header(store, true) == headerBytes &&
                     static_cast<std::uint64_t>(st.st_size) == kHeaderBytes + slots * kSlotBytes;
  if (!sound) return Reset(), false;
  ready_ = true;
  if (slotCount_ * kSlotBytes <= lookUps * kWholeBytesPerLookUp) {
    try {
      ReadAll();
    } catch (const FirstSeenIndexDamaged&) {
      return Reset(), false;
    }
  }
  return true;
}

FirstSeenIndex::Slot FirstSeenIndex::SlotAt(std::size_t i) {
  if (whole_) return slots_[i];
  if (!changed_.empty())
    if (auto it = changed_.find(i); it != changed_.end()) return it->second;
  // A probe goes on to the following slots: the group read starts at the one asked for.
  if (groupStart_ == SIZE_MAX || i < groupStart_ || i - groupStart_ >= kGroup) {
    const std::size_t count = std::min(kGroup, slotCount_ - i);
    groupStart_ = SIZE_MAX;
    const std::string bytes = ReadExactly(fd_.get(), kHeaderBytes + i * kSlotBytes, count * kSlotBytes);
    for (std::size_t k = 0; k < count; ++k) group_[k] = DecodeSlot(bytes.data() + k * kSlotBytes);
    groupStart_ = i;
    groupCount_ = count;
  }
  if (i - groupStart_ >= groupCount_) {
    groupStart_ = SIZE_MAX;
    return SlotAt(i);
  }
  return group_[i - groupStart_];
}

void FirstSeenIndex::ReadAll() {
  if (whole_) return;
  const std::string bytes = ReadExactly(fd_.get(), kHeaderBytes, slotCount_ * kSlotBytes);
  std::vector<Slot> all(slotCount_);
  for (std::size_t i = 0; i < slotCount_; ++i) all[i] = DecodeSlot(bytes.data() + i * kSlotBytes);
  // Slots changed before the whole table was read stay as they were changed.
  for (const auto& [i, s] : changed_) all[i] = s;
  const auto used = static_cast<std::size_t>(
      std::count_if(all.begin(), all.end(), [](const Slot& s) { return s.hash != 0; }));
  if (used != used_) throw FirstSeenIndexDamaged{};
  slots_ = std::move(all);
  changed_.clear();
  whole_ = true;
}

void FirstSeenIndex::Put(std::size_t slot, std::uint64_t hash, std::uint64_t offset) {
  const bool fresh = SlotAt(slot).hash == 0;
  if (whole_) {
    slots_[slot] = Slot{hash, offset};
  } else {
    changed_[slot] = Slot{hash, offset};
  }
  if (!rewrite_) dirty_.insert(slot);  // a table written anew needs no list of its changes
  if (!fresh) return;
  ++used_;
  if (used_ * 10 > slotCount_ * 7) Grow();
}

void FirstSeenIndex::Grow() {
  ReadAll();
  std::vector<Slot> old = std::move(slots_);
  slotCount_ *= 2;
  slots_.assign(slotCount_, Slot{});
  const std::size_t mask = slotCount_ - 1;
  for (const Slot& s : old) {
    if (s.hash == 0) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].hash != 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
  dirty_.clear();
  rewrite_ = true;
}

void FirstSeenIndex::WriteWhole(const FileIdentity& store) {
  ReadAll();
  std::string bytes = Header(store, true);
  bytes.resize(kHeaderBytes + slotCount_ * kSlotBytes);
  for (std::size_t i = 0; i < slotCount_; ++i)
    EncodeSlot(bytes.data() + kHeaderBytes + i * kSlotBytes, slots_[i].hash, slots_[i].offset);
  // A scratch file and a rename: a reader meets the old index or the new one, never half of one.
  const std::string scratch = path_ + ".tmp";
  Fd out = OpenProgramFile(scratch, O_RDWR | O_TRUNC, WhenMissing::Create);
  WriteAllAt(out.get(), bytes, 0);
  if (fs().Rename(scratch.c_str(), path_.c_str()) < 0) {
    const int err = errno;
    fs().Unlink(scratch.c_str());
    ThrowPlatformError(err);
  }
  fd_ = std::move(out);  // the file now named path_
  rewrite_ = false;
  dirty_.clear();
}

void FirstSeenIndex::Save(const FileIdentity& store) {
  if (!ready_) return;
  if (rewrite_ || !fd_.valid() || dirty_.size() * 16 > slotCount_) return WriteWhole(store);
  Fd out = OpenProgramFile(path_, O_RDWR, WhenMissing::Fail);
  struct stat a {}, b {};
  if (fs().Fstat(out.get(), &a) < 0 || fs().Fstat(fd_.get(), &b) < 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino)
    return WriteWhole(store);
  // Marked as being changed first: a stop half-way leaves an index nobody trusts.
  WriteAllAt(out.get(), Header(store, false), 0);
  for (std::size_t i : dirty_) {
    const Slot s = SlotAt(i);
    char slot[kSlotBytes];
    EncodeSlot(slot, s.hash, s.offset);
    WriteAllAt(out.get(), std::string_view(slot, sizeof slot), kHeaderBytes + i * kSlotBytes);
  }
  WriteAllAt(out.get(), Header(store, true), 0);
  dirty_.clear();
}

}  // namespace quill
