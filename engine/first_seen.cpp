#include "engine/first_seen.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>

#include "engine/code_text.h"
#include "platform/program_directory.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/program_file.h"
#include "platform/file_listing.h"
#include "platform/file_system.h"
#include "platform/packed_record.h"
#include "platform/text_chars.h"

namespace quill {

namespace {

struct SaveDateRecord {
  std::string filePath;
  std::string sizeText;
  std::uint8_t attributes = 0;
  double modified = 0;
  double firstSeen = 0;
};

// The longest record the encoding allows: two full strings and the fixed fields.
constexpr std::size_t kMaxRecordBytes = 2 * (2 + kMaxStringBytes) + 1 + 8 + 8;

SaveDateRecord DecodeRecord(PackedReader& in) {
  SaveDateRecord r;
  r.filePath = in.String();
  r.sizeText = in.String();
  r.attributes = in.Byte();
  r.modified = in.Date();
  r.firstSeen = in.Date();
  return r;
}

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

// The record that starts at offset; ReadError when it is cut short or damaged.
SaveDateRecord ReadRecordAt(int fd, std::uint64_t offset, std::uint64_t fileSize) {
  if (offset >= fileSize) ThrowReadError();
  const std::uint64_t available = fileSize - offset;
  // Most records are short: try a small read first and a full one only when needed.
  const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(available, 1024));
  {
    const std::string bytes = ReadRange(fd, offset, first);
    PackedReader in(bytes);
    try {
      return DecodeRecord(in);
    } catch (const QuillError& e) {
      if (e.kind() != ErrorKind::ReadError || bytes.size() == available) throw;
    }
  }
  const std::string bytes =
      ReadRange(fd, offset, static_cast<std::size_t>(std::min<std::uint64_t>(available, kMaxRecordBytes)));
  PackedReader in(bytes);
  return DecodeRecord(in);
}

std::int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The facts of an existing file; InvalidArgument when there is none.
FileFacts ExistingFileFacts(const std::string& path, const FirstSeenStore::FactsReader& readFacts) {
  if (readFacts) {
    std::optional<FileFacts> found = readFacts();
    if (!found) ThrowInvalidArgument();
    return *found;
  }
  FileFacts facts{};
  try {
    facts = GetFileFacts(path);
  } catch (const QuillError& e) {
    if (e.kind() == ErrorKind::Platform) ThrowInvalidArgument();
    throw;
  }
  if (facts.isDirectory) ThrowInvalidArgument();
  return facts;
}

bool SameLength(const std::string& sizeText, std::int64_t length) {
  std::int64_t stored = -1;
  auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), stored);
  return ec == std::errc() && end == sizeText.data() + sizeText.size() && stored == length;
}

}  // namespace

FirstSeenStore::FirstSeenStore(std::string programDirectory, FirstSeenAccess access) : access_(access) {
  path_ = JoinPath(programDirectory, "SaveDate.lst");
}

void FirstSeenStore::IndexRange(int fd, std::uint64_t from, std::uint64_t to) {
  const std::string bytes = ReadRange(fd, from, static_cast<std::size_t>(to - from));
  if (bytes.size() != to - from) ThrowReadError();
  PackedReader in(bytes);
  while (!in.AtEnd()) {
    const std::uint64_t offset = from + in.position();
    SaveDateRecord r = DecodeRecord(in);
    // A blanked record holds only NUL bytes in its path and matches no lookup.
    if (r.filePath.find('\0') != std::string::npos) continue;
    index_.try_emplace(AsciiLower(r.filePath), offset);  // the first record of a path wins
  }
}

void FirstSeenStore::Rebuild(int fd, const FileState& now) {
  index_.clear();
  hasIndex_ = false;
  IndexRange(fd, 0, now.size);
  indexed_ = now;
  hasIndex_ = true;
}

void FirstSeenStore::BringIndexUpToDate(int fd, const FileState& now) {
  if (hasIndex_ && now == indexed_) return;
  try {
    const bool grown = hasIndex_ && now.device == indexed_.device && now.inode == indexed_.inode &&
                       now.size >= indexed_.size;
    if (grown) {
      // Records are only appended or rewritten in place: the known offsets
      // still hold (each is checked when used), only the tail is new. A tail
      // that does not read as records means the file was written anew.
      try {
        IndexRange(fd, indexed_.size, now.size);
        indexed_ = now;
      } catch (const QuillError& e) {
        if (e.kind() != ErrorKind::ReadError) throw;
        Rebuild(fd, now);
      }
    } else {
      Rebuild(fd, now);
    }
  } catch (...) {
    index_.clear();
    hasIndex_ = false;
    throw;
  }
}

double FirstSeenStore::FirstSeenDate(const std::string& path, const FactsReader& readFacts) {
  const std::string trimmed = Trim(path);
  const std::string key = AsciiLower(trimmed);
  if (path.find('\0') != std::string::npos) ThrowInvalidArgument();
  // The facts that count are read under the lock (below): read before it, they
  // could be older than a record that another process writes meanwhile.
  ExistingFileFacts(path, readFacts);

  const bool readOnly = access_ == FirstSeenAccess::ReadOnly;
  Fd fd;
  if (readOnly) {
    try {
      fd = OpenProgramFile(path_, O_RDONLY, WhenMissing::Fail);
    } catch (const QuillError& e) {
      if (e.errnum() == ENOENT) return NowOleDate();  // no store yet: every file is new
      throw;
    }
  } else {
    fd = OpenProgramFile(path_, O_RDWR, WhenMissing::Create);
  }
  // The lock lasts until the descriptor is closed, so the whole look-up-and-update is one step.
  if (fs().Flock(fd.get(), readOnly ? LOCK_SH : LOCK_EX) < 0) ThrowPlatformError(errno);
  const FileFacts facts = ExistingFileFacts(path, readFacts);
  auto currentState = [&] {
    struct stat st {};
    if (fs().Fstat(fd.get(), &st) < 0) ThrowPlatformError(errno);
    return FileState{st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim),
                     Nanoseconds(st.st_ctim)};
  };
  const FileState state = currentState();
  BringIndexUpToDate(fd.get(), state);

  std::optional<std::uint64_t> offset;
  std::optional<SaveDateRecord> old;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto found = index_.find(key);
    if (found == index_.end()) break;
    std::optional<SaveDateRecord> r;
    try {
      r = ReadRecordAt(fd.get(), found->second, state.size);
    } catch (const QuillError& e) {
      // No record starts there any more: the file was written anew.
      if (e.kind() != ErrorKind::ReadError || attempt > 0) throw;
    }
    if (r && AsciiLower(r->filePath) == key) {
      offset = found->second;
      old = std::move(*r);
      break;
    }
    // Someone else moved this path's record: read the whole store again.
    Rebuild(fd.get(), state);
  }

  if (old && SameLength(old->sizeText, facts.length) && old->attributes == facts.attributes &&
      old->modified == facts.modified) {
    const double firstSeen = old->firstSeen;
    fd.Close();
    return firstSeen;
  }

  const double now = NowOleDate();
  if (readOnly) return now;
  const std::string encoded =
      EncodeRecord({trimmed, std::to_string(facts.length), facts.attributes, facts.modified, now});
  if (old && EncodeRecord(*old).size() == encoded.size()) {
    WriteRange(fd.get(), *offset, encoded);
  } else {
    // Append first, then blank the old path: an interruption between the two
    // leaves the old record in charge, never a path without one.
    try {
      WriteRange(fd.get(), state.size, encoded);
    } catch (...) {
      // A record cut short would make the whole store unreadable: take it back.
      fs().Ftruncate(fd.get(), static_cast<off_t>(state.size));
      throw;
    }
    if (old) WriteRange(fd.get(), *offset + 2, std::string(old->filePath.size(), '\0'));
    index_[key] = state.size;
  }
  indexed_ = currentState();
  fd.Close();
  return now;
}

}  // namespace quill
