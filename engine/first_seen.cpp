#include "engine/first_seen.h"

#include <sys/file.h>

#include <algorithm>
#include <string_view>
#include <cerrno>
#include <charconv>
#include <optional>
#include <utility>

#include "engine/code_text.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/ole_date.h"
#include "platform/path_rules.h"
#include "platform/program_file.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"
#include "platform/packed_record.h"
#include "platform/text_chars.h"

namespace quill {

namespace {

struct SaveDateRecord {
  std::string_view filePath;
  std::string_view sizeText;
  std::uint8_t attributes = 0;
  double modified = 0;
  double firstSeen = 0;
};

std::string EncodeRecord(const SaveDateRecord& r) {
  PackedWriter out;
  out.String(r.filePath);
  out.String(r.sizeText);
  out.Byte(r.attributes);
  out.Date(r.modified);
  out.Date(r.firstSeen);
  return out.Take();
}

std::int64_t StoredLength(std::string_view sizeText) {
  std::int64_t stored = -1;
  auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), stored);
  return ec == std::errc() && end == sizeText.data() + sizeText.size() && stored >= 0 ? stored : -1;
}

// The facts of the file at path; nullopt when there is none (a folder is none).
std::optional<FileFacts> ExistingFileFacts(const std::string& path, const FirstSeenStore::FactsReader& readFacts) {
  if (readFacts) return readFacts();
  try {
    FileFacts facts = GetFileFacts(path);
    if (facts.isDirectory) return std::nullopt;
    return facts;
  } catch (const QuillError& e) {
    if (e.kind() == ErrorKind::Platform) return std::nullopt;
    throw;
  }
}

// New records are collected up to this size before they are written: few
// writes, and a kill loses at most these records (their files count as new).
constexpr std::size_t kPendingBytes = 64 * 1024;

// Up to this size the store is read whole when the process first needs it
// (a few milliseconds); beyond it SaveDate.idx is kept.
constexpr std::uint64_t kIndexedFrom = 256 * 1024;

// What the store now holds at offset, in the bytes read of it.
void PatchWindow(std::uint64_t windowStart, std::string& window, std::uint64_t offset, std::string_view bytes) {
  if (offset >= windowStart + window.size() || offset + bytes.size() <= windowStart) return;
  if (offset >= windowStart && offset + bytes.size() <= windowStart + window.size()) {
    window.replace(static_cast<std::size_t>(offset - windowStart), bytes.size(), bytes);
  } else {
    window.clear();
  }
}

}  // namespace

FirstSeenStore::FirstSeenStore(std::string programDirectory, FirstSeenAccess access)
    : path_(JoinPath(programDirectory, "SaveDate.lst")), access_(access),
      index_(JoinPath(programDirectory, "SaveDate.idx")) {}

struct FirstSeenStore::Pass::Found {
  std::uint64_t hash = 0;
  std::size_t slot = 0;
  std::optional<Known> known;
};

namespace {

// The record that starts at bytes' first byte; nullopt when none does.
std::optional<std::pair<std::string_view, FirstSeenStore::Known>> DecodeAt(std::string_view bytes,
                                                                          std::uint64_t offset) {
  try {
    PackedReader in(bytes);
    const std::string_view filePath = in.StringView();
    const std::string_view sizeText = in.StringView();
    const std::uint8_t attributes = in.Byte();
    const double modified = in.Date();
    const double firstSeen = in.Date();
    if (filePath.find('\0') != std::string_view::npos) return std::nullopt;  // blanked: no longer in charge
    return std::pair{filePath, FirstSeenStore::Known{offset, static_cast<std::uint32_t>(in.position()),
                                                     StoredLength(sizeText), attributes, modified, firstSeen}};
  } catch (const QuillError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::pair<std::string_view, FirstSeenStore::Known>> FirstSeenStore::Pass::RecordAt(
    std::uint64_t offset) {
  if (offset >= end_) {
    if (offset - end_ >= pending_.size()) return std::nullopt;
    return DecodeAt(std::string_view(pending_).substr(static_cast<std::size_t>(offset - end_)), offset);
  }
  constexpr std::size_t kWindow = 64 * 1024;
  constexpr std::size_t kLongestRecord = 2 * (2 + kMaxStringBytes) + 1 + 16;
  for (const std::size_t want : {kWindow, kLongestRecord}) {
    const bool inside = offset >= store_.windowStart_ && offset - store_.windowStart_ < store_.window_.size();
    if (!inside || want == kLongestRecord) {
      store_.windowStart_ = offset;
      store_.window_ = ReadAt(fd_.get(), offset, static_cast<std::size_t>(std::min<std::uint64_t>(want, end_ - offset)));
    }
    auto record = DecodeAt(std::string_view(store_.window_).substr(static_cast<std::size_t>(offset - store_.windowStart_)), offset);
    // A record cut off by the window's end is read again, whole.
    if (record || store_.windowStart_ + store_.window_.size() >= end_) return record;
  }
  return std::nullopt;
}

void FirstSeenStore::Pass::Rebuild() {
  const auto size = static_cast<std::size_t>(end_);
  std::string bytes = ReadAt(fd_.get(), 0, size);
  if (bytes.size() != size) ThrowReadError();
  FirstSeenIndex& index = store_.index_;
  index.StartEmpty(size / 64 + expected_);  // a record of a typical path
  try {
    PackedReader in(bytes);
    while (!in.AtEnd()) {
      const std::size_t offset = in.position();
      const std::string_view filePath = in.StringView();
      in.StringView();
      in.Byte();
      in.Date();
      in.Date();
      // A blanked record holds only NUL bytes in its path and matches no lookup.
      if (filePath.find('\0') != std::string_view::npos) continue;
      const std::uint64_t hash = FirstSeenIndex::HashOf(filePath);
      bool found = false;
      const std::size_t slot = index.Find(
          hash, [&](std::uint64_t at) { return PackedReader(std::string_view(bytes).substr(at)).StringView() == filePath; },
          found);
      if (!found) index.Put(slot, hash, offset);  // the first record of a path wins
    }
  } catch (...) {
    index.Reset();
    throw;
  }
  // The whole store is at hand for this pass's look-ups.
  store_.windowStart_ = 0;
  store_.window_ = std::move(bytes);
}

FirstSeenStore::Pass::Found FirstSeenStore::Pass::Locate(std::string_view key) {
  Found f;
  f.hash = FirstSeenIndex::HashOf(key);
  for (bool again = true;; again = false) {
    try {
      bool found = false;
      f.slot = store_.index_.Find(
          f.hash,
          [&](std::uint64_t offset) {
            auto record = RecordAt(offset);
            // A slot must lead to a live record; one that does not was never written by a sound index.
            if (!record) throw FirstSeenIndexDamaged{};
            if (record->first != key) return false;
            f.known = record->second;
            return true;
          },
          found);
      return f;
    } catch (const FirstSeenIndexDamaged&) {
      if (!again) ThrowReadError();
      Flush();  // the records of this pass are indexed with the others
      Rebuild();
    }
  }
}

double FirstSeenStore::FirstSeenDate(const std::string& path, const FactsReader& readFacts) {
  Pass pass(*this);
  const auto date = pass.FirstSeenDate(path, readFacts);
  pass.Finish();
  if (!date) ThrowInvalidArgument();
  return *date;
}

FirstSeenStore::Pass::Pass(FirstSeenStore& store) : store_(store), now_(NowOleDate()) {}

FirstSeenStore::Pass::~Pass() {
  try {
    Finish();
  } catch (const std::exception&) {
    // Already on the way out with an error of its own; the records not
    // written only make their files count as new.
  }
}

std::optional<double> FirstSeenStore::Pass::FirstSeenDate(const std::string& path, const FactsReader& readFacts) {
  // No file has a NUL in its name; lstat would see only the part before it.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  // The store is opened at the first file that exists, so that a pass over
  // none creates nothing; that file's facts are read again under the lock.
  auto facts = ExistingFileFacts(path, readFacts);
  if (!facts) return std::nullopt;
  if (!fd_.valid() && !noStore_) {
    Open();
    facts = ExistingFileFacts(path, readFacts);
    if (!facts) return std::nullopt;
  }
  auto current = [&](const Known& known) {
    return known.length == facts->length && known.attributes == facts->attributes && known.modified == facts->modified;
  };

  // Paths are compared exactly: a Linux file system tells a.TMP from a.tmp.
  const std::string_view key = TrimView(path);
  const double now = now_;
  if (store_.access_ == FirstSeenAccess::ReadOnly) {
    // Nothing is written, but what a run would record is remembered, so
    // that the later look-ups of this dry run see what the run's would.
    auto it = store_.remembered_.find(key);
    if (it == store_.remembered_.end()) {
      if (const std::optional<Known> stored = noStore_ ? std::nullopt : Locate(key).known) {
        if (current(*stored)) return stored->firstSeen;
      }
      it = store_.remembered_.try_emplace(std::string(key)).first;
    } else if (current(it->second)) {
      return it->second.firstSeen;
    }
    it->second = Known{0, 0, facts->length, facts->attributes, facts->modified, now};
    return now;
  }

  try {
    const Found found = Locate(key);
    if (found.known && current(*found.known)) return found.known->firstSeen;
    const std::string encoded =
        EncodeRecord({key, std::to_string(facts->length), facts->attributes, facts->modified, now});
    wrote_ = true;
    if (found.known && found.known->encodedSize == encoded.size()) {
      // In place: the record stays where the index has it.
      const std::uint64_t offset = found.known->offset;
      if (offset >= end_) {
        pending_.replace(static_cast<std::size_t>(offset - end_), encoded.size(), encoded);
      } else {
        WriteAllAt(fd_.get(), encoded, offset);
        PatchWindow(store_.windowStart_, store_.window_, offset, encoded);
      }
      return now;
    }
    const std::uint64_t offset = end_ + pending_.size();
    pending_ += encoded;
    if (found.known) {
      // Append first, then blank the old path: an interruption between the
      // two leaves the old record in charge, never a path without one.
      Flush();
      const std::string blank(key.size(), '\0');
      WriteAllAt(fd_.get(), blank, found.known->offset + 2);
      PatchWindow(store_.windowStart_, store_.window_, found.known->offset + 2, blank);
    }
    try {
      store_.index_.Put(found.slot, found.hash, offset);
    } catch (const FirstSeenIndexDamaged&) {
      // Growing it read a slot that is not sound: the store is indexed anew, this record with it.
      Flush();
      Rebuild();
    }
    if (pending_.size() >= kPendingBytes) Flush();
  } catch (...) {
    // The index may name records that did not reach the file: it is read again.
    store_.index_.Reset();
    store_.window_.clear();
    throw;
  }
  return now;
}

void FirstSeenStore::Pass::Open() {
  const bool readOnly = store_.access_ == FirstSeenAccess::ReadOnly;
  if (readOnly) {
    try {
      fd_ = OpenProgramFile(store_.path_, O_RDONLY, WhenMissing::Fail);
    } catch (const QuillError& e) {
      if (e.errnum() != ENOENT) throw;
      // No store yet: every file is new, and what the look-ups would record is remembered.
      noStore_ = true;
      if (!(store_.seen_ == FileIdentity{})) {
        store_.remembered_.clear();
        store_.index_.Reset();
        store_.window_.clear();
        store_.seen_ = FileIdentity{};
      }
      return;
    }
  } else {
    fd_ = OpenProgramFile(store_.path_, O_RDWR, WhenMissing::Create);
  }
  // The lock lasts until the descriptor is closed, so the whole pass is one step.
  LockFile(fd_.get(), store_.path_, readOnly ? LockKind::Shared : LockKind::Exclusive);
  struct stat st {};
  if (fs().Fstat(fd_.get(), &st) < 0) ThrowPlatformError(errno);
  const FileIdentity now = IdentityOf(st);
  end_ = static_cast<std::uint64_t>(st.st_size);
  // Another program's writes, appended or in place, show as another state of
  // the file: what was known of the old one is let go.
  if (!(now == store_.seen_)) {
    store_.remembered_.clear();
    store_.index_.Reset();
    store_.window_.clear();
    store_.seen_ = now;
  }
  if (store_.index_.ready()) return;
  // A small store is read whole, as fast as its index would be; a larger one
  // is looked up through SaveDate.idx while that describes it.
  if (end_ <= kIndexedFrom || !store_.index_.Load(now, expected_)) Rebuild();
}

void FirstSeenStore::Pass::Flush() {
  if (pending_.empty()) return;
  try {
    WriteAllAt(fd_.get(), pending_, end_);
  } catch (...) {
    // A record cut short would make the whole store unreadable: take it back.
    fs().Ftruncate(fd_.get(), static_cast<off_t>(end_));
    pending_.clear();
    throw;
  }
  // A window that reaches the end grows by what was written, as far as a small store goes.
  if (store_.windowStart_ + store_.window_.size() == end_ && store_.window_.size() + pending_.size() <= kIndexedFrom)
    store_.window_ += pending_;
  end_ += pending_.size();
  pending_.clear();
}

void FirstSeenStore::Pass::Finish() {
  if (!fd_.valid()) return;
  try {
    Flush();
    if (wrote_) {
      struct stat st {};
      if (fs().Fstat(fd_.get(), &st) < 0) ThrowPlatformError(errno);
      store_.seen_ = IdentityOf(st);
    }
  } catch (...) {
    store_.index_.Reset();
    store_.window_.clear();
    store_.seen_ = FileIdentity{};
    fd_ = Fd();
    throw;
  }
  if (store_.access_ == FirstSeenAccess::ReadWrite && end_ > kIndexedFrom && store_.index_.changed()) {
    try {
      store_.index_.Save(store_.seen_);
    } catch (const QuillError&) {
      // The index is a help only: without it the next run reads the whole store.
    }
  }
  // The whole of a large store is not kept once its index is there.
  if (store_.window_.size() > kIndexedFrom) {
    store_.window_.clear();
    store_.window_.shrink_to_fit();
  }
  fd_.Close();
}

}  // namespace quill
