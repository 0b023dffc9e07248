#include "engine/first_seen.h"

#include <sys/file.h>

#include <algorithm>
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

// Up to count bytes from offset; fewer only at the end of the file.
std::string ReadRange(int fd, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = fs().PRead(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0) ThrowPlatformError(errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

void WriteRange(int fd, std::uint64_t offset, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = fs().PWrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) ThrowPlatformError(errno);
    if (n == 0) ThrowPlatformError(EIO);
    done += static_cast<std::size_t>(n);
  }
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

}  // namespace

FirstSeenStore::FirstSeenStore(std::string programDirectory, FirstSeenAccess access) : access_(access) {
  path_ = JoinPath(programDirectory, "SaveDate.lst");
}

std::pair<FirstSeenStore::Known*, bool> FirstSeenStore::FindOrAdd(const std::string& key) {
  for (std::size_t i : {lastFound_ - 1, lastFound_ + 1}) {
    if (i < byFileOrder_.size() && byFileOrder_[i]->first == key) {
      lastFound_ = i;
      return {&byFileOrder_[i]->second, false};
    }
  }
  auto [it, added] = index_.try_emplace(key);
  if (added) {
    it->second.order = byFileOrder_.size();
    byFileOrder_.push_back(&*it);
  }
  lastFound_ = it->second.order;
  return {&it->second, added};
}

void FirstSeenStore::Add(std::string key, const Known& known) {
  auto [it, added] = index_.try_emplace(std::move(key), known);
  if (!added) return;  // the first record of a path wins
  it->second.order = byFileOrder_.size();
  byFileOrder_.push_back(&*it);
}

void FirstSeenStore::Rebuild(int fd, const FileIdentity& now) {
  index_.clear();
  byFileOrder_.clear();
  hasIndex_ = false;
  const auto size = static_cast<std::size_t>(now.size);
  const std::string bytes = ReadRange(fd, 0, size);
  if (bytes.size() != size) ThrowReadError();
  index_.reserve(size / 64);  // a record of a typical path
  byFileOrder_.reserve(size / 64);
  PackedReader in(bytes);
  while (!in.AtEnd()) {
    const std::size_t offset = in.position();
    // The fields in SaveDateRecord's order, read in place.
    const std::string_view filePath = in.StringView();
    const std::string_view sizeText = in.StringView();
    const std::uint8_t attributes = in.Byte();
    const double modified = in.Date();
    const double firstSeen = in.Date();
    // A blanked record holds only NUL bytes in its path and matches no lookup.
    if (filePath.find('\0') != std::string_view::npos) continue;
    const auto encodedSize = static_cast<std::uint32_t>(in.position() - offset);
    Add(std::string(filePath), Known{offset, encodedSize, StoredLength(sizeText), attributes, modified, firstSeen});
  }
  indexed_ = now;
  hasIndex_ = true;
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

  // Paths are compared exactly: a Linux file system tells a.TMP from a.tmp.
  const std::string_view trimmed = TrimView(path);
  std::string key(trimmed);
  // A path added here is filled below; until then the index is not sound.
  store_.hasIndex_ = false;
  auto [known, added] = store_.FindOrAdd(key);
  if (!added && known->length == facts->length && known->attributes == facts->attributes &&
      known->modified == facts->modified) {
    store_.hasIndex_ = true;
    return known->firstSeen;
  }

  const double now = now_;
  if (store_.access_ == FirstSeenAccess::ReadOnly) {
    // Nothing is written, but the index takes what a run would record, so
    // that the later look-ups of this dry run see what the run's would.
    *known = Known{known->offset, known->encodedSize, facts->length, facts->attributes, facts->modified, now,
                   known->order};
    store_.hasIndex_ = true;
    return now;
  }
  const std::string encoded =
      EncodeRecord({trimmed, std::to_string(facts->length), facts->attributes, facts->modified, now});
  Known fresh{0, static_cast<std::uint32_t>(encoded.size()), facts->length, facts->attributes, facts->modified,
              now, known->order};
  wrote_ = true;
  // A failure leaves hasIndex_ false: the index may name records that did not reach the file.
  if (!added && known->encodedSize == encoded.size()) {
    fresh.offset = known->offset;
    if (fresh.offset >= end_) {
      pending_.replace(static_cast<std::size_t>(fresh.offset - end_), encoded.size(), encoded);
    } else {
      WriteRange(fd_.get(), fresh.offset, encoded);
    }
  } else {
    fresh.offset = end_ + pending_.size();
    pending_ += encoded;
    if (!added) {
      // Append first, then blank the old path: an interruption between the
      // two leaves the old record in charge, never a path without one.
      Flush();
      WriteRange(fd_.get(), known->offset + 2, std::string(key.size(), '\0'));
    }
    if (pending_.size() >= kPendingBytes) Flush();
  }
  *known = fresh;
  store_.hasIndex_ = true;
  return now;
}

void FirstSeenStore::Pass::Open() {
  const bool readOnly = store_.access_ == FirstSeenAccess::ReadOnly;
  if (readOnly) {
    try {
      fd_ = OpenProgramFile(store_.path_, O_RDONLY, WhenMissing::Fail);
    } catch (const QuillError& e) {
      if (e.errnum() != ENOENT) throw;
      // No store yet: every file is new, and the index keeps what the look-ups would record.
      noStore_ = true;
      if (!store_.hasIndex_ || !(store_.indexed_ == FileIdentity{})) {
        store_.index_.clear();
        store_.byFileOrder_.clear();
        store_.indexed_ = FileIdentity{};
        store_.hasIndex_ = true;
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
  // the file: the index is made again from the whole store.
  if (!store_.hasIndex_ || !(now == store_.indexed_)) store_.Rebuild(fd_.get(), now);
  // A store smaller than the list grows by its new files: no rehash on the way.
  if (store_.index_.size() < expected_) {
    store_.index_.reserve(expected_);
    store_.byFileOrder_.reserve(expected_);
  }
}

void FirstSeenStore::Pass::Flush() {
  if (pending_.empty()) return;
  try {
    WriteRange(fd_.get(), end_, pending_);
  } catch (...) {
    // A record cut short would make the whole store unreadable: take it back.
    fs().Ftruncate(fd_.get(), static_cast<off_t>(end_));
    pending_.clear();
    throw;
  }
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
      store_.indexed_ = IdentityOf(st);
    }
  } catch (...) {
    store_.hasIndex_ = false;
    fd_ = Fd();
    throw;
  }
  fd_.Close();
}

}  // namespace quill
