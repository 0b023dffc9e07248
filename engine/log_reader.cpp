/*
 * Turns the bytes of a run log into entries, then groups those entries into runs and folders.
 * LogDecoder does the decoding for both sources: ParseLog hands it a whole log at once, while
 * LogFile::ForEach feeds it chunks whenever it asks for more. Reading ends at the first damaged
 * entry, since nothing marks where the next one would begin. RunGrouper takes the decoded entries
 * in log order, keeps track of which run and folder are open, and reports begins and ends to a
 * RunGroups, which GroupRuns implements to build the nested result. Its caller must call Finish
 * after the last entry, or a run still open is never ended.
 */
#include "engine/log_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <type_traits>

#include "platform/errors.h"
#include "platform/program_file.h"

namespace quill {

namespace {

// What one read of a log file asks for; the bytes of an entry that is cut
// by a chunk's end stay for the next one.
constexpr std::size_t kChunkBytes = 1 << 16;

std::string Hex(std::uint8_t value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", value);
  return buffer;
}

// Decodes the body of one kind; nullopt for a kind the format does not have.
std::optional<LogRecord> DecodeBody(std::uint8_t kind, PackedReader& in) {
  // A body that runs out of bytes is reported by a ReadError thrown from the decoders, while an
  // unknown kind returns nullopt without reading further. Next depends on that difference, because
  // more bytes can cure only the first.
  switch (kind) {
    case kLogStart: return LogRecord{LogStart{}};
    case kLogRun: return LogRecord{DecodeRunRecord(in)};
    case kLogFolder: return LogRecord{DecodeFolderRecord(in)};
    case kLogFile: return LogRecord{DecodeFileRecord(in)};
    case kLogSubfolder: return LogRecord{DecodeSubfolderRecord(in)};
    default: return std::nullopt;
  }
}

std::optional<std::uint8_t> StatusOfRecord(const LogRecord& record) {
  return std::visit(
      [](const auto& r) -> std::optional<std::uint8_t> {
        // LogStart has no status member, so the choice must be made at compile time; a plain if
        // would not compile for it.
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, LogStart>) {
          return std::nullopt;
        } else {
          return r.status;
        }
      },
      record);
}

// Entries from bytes that arrive piece by piece; an entry cut short waits
// for more unless the log has ended.
class LogDecoder {
 public:
  enum class Step { Entry, NeedMore, End, Damage };

  // Erasing waits until at least half the buffer is decoded, so an erase drops no fewer bytes than
  // it moves. With 65536 bytes held and pos_ at 65500, the 36 left move to the front, base_ grows
  // by 65500 and base_ + pos_ still names the same log offset.
  void Append(std::string_view bytes) {
    // What has been decoded goes, so the buffer holds about one chunk.
    if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
      buffer_.erase(0, pos_);
      base_ += pos_;
      pos_ = 0;
    }
    buffer_.append(bytes);
  }

  // Decodes the entry at pos_, which advances only when Step::Entry is returned. After NeedMore
  // the same entry is therefore decoded again from its kind byte. The content of damage means
  // something only with Step::Damage, as its offset is also set on the way to a good entry.
  Step Next(bool atEnd, LogEntry& entry, LogDamage& damage) {
    if (pos_ >= buffer_.size()) return atEnd ? Step::End : Step::NeedMore;
    PackedReader in(buffer_, pos_);
    const std::size_t start = pos_;
    const std::uint8_t kind = in.Byte();
    auto name = [kind] { return std::string(LogKindName(kind)) + " record"; };
    std::optional<LogRecord> record;
    try {
      record = DecodeBody(kind, in);
    } catch (const QuillError& e) {
      // Only running out of bytes can mean a cut entry; other errors pass through to the caller.
      if (e.kind() != ErrorKind::ReadError) throw;
      if (!atEnd) return Step::NeedMore;
      damage.offset = base_ + start;
      // True when the kind byte is the last byte of the log, as with an entry at byte 120 of a
      // 121-byte log.
      damage.description = in.position() == start + 1 && in.AtEnd()
                               ? name() + " has no body: the log ends right after its kind byte"
                               : name() + " is cut short or damaged: its field at byte " +
                                     std::to_string(base_ + in.position()) + " needs more bytes than the " +
                                     std::to_string(in.remaining()) + " left in the log";
      return Step::Damage;
    }
    damage.offset = base_ + start;
    if (!record) {
      damage.description = "unknown record kind " + Hex(kind) + ": this is not a log entry, the log is damaged here";
      return Step::Damage;
    }
    // A start marker yields no status and skips this test; IsKnownStatus would answer false for
    // its kind.
    if (auto status = StatusOfRecord(*record); status && !IsKnownStatus(kind, *status)) {
      // A body read out of step (a lost kind byte or a cut-short body before it)
      // shows up as a status no record of its kind carries.
      damage.description = name() + " has status " + std::to_string(*status) + ", which no " + name() +
                           " carries: the log is damaged here";
      return Step::Damage;
    }
    entry.offset = base_ + start;
    entry.record = std::move(*record);
    pos_ = in.position();
    return Step::Entry;
  }

 private:
  std::string buffer_;
  std::size_t base_ = 0;  // the log's offset of buffer_[0]
  std::size_t pos_ = 0;   // of the next entry in buffer_
};

}  // namespace

const char* LogKindName(std::uint8_t kind) {
  switch (kind) {
    case kLogStart: return "start";
    case kLogRun: return "run";
    case kLogFolder: return "folder";
    case kLogFile: return "file";
    case kLogSubfolder: return "subfolder";
    default: return "unknown";
  }
}

bool IsKnownStatus(std::uint8_t kind, std::uint8_t status) {
  switch (kind) {
    case kLogRun:
    case kLogFolder: return status == kStatusDone || status == kStatusError;
    case kLogFile:
      return status == kStatusDone || status == kStatusNotDone || status == kStatusProtected;
    case kLogSubfolder:
      return status == kStatusDone || status == kStatusNotDone || status == kStatusError;
    default: return false;
  }
}

// With atEnd true from the first call, Next never answers NeedMore, so each step is an entry,
// damage or the end.
ParsedLog ParseLog(std::string_view bytes) {
  ParsedLog log;
  LogDecoder decoder;
  decoder.Append(bytes);
  LogEntry entry;
  LogDamage damage;
  for (;;) {
    const LogDecoder::Step step = decoder.Next(/*atEnd=*/true, entry, damage);
    if (step == LogDecoder::Step::Entry) {
      log.entries.push_back(std::move(entry));
      continue;
    }
    if (step == LogDecoder::Step::Damage) log.damage = std::move(damage);
    return log;
  }
}

// A reader that stops early gets nullopt even if the log has damage further on, so nullopt alone
// does not prove the log whole.
std::optional<LogDamage> LogInMemory::ForEach(const std::function<bool(const LogEntry&)>& each) const {
  for (const LogEntry& entry : log_.entries)
    if (!each(entry)) return std::nullopt;
  return log_.damage;
}

LogFile LogFile::Open(const std::string& path, LogLinks links) {
  Fd fd = links == LogLinks::Refused ? OpenProgramFile(path, O_RDONLY, WhenMissing::Fail) : OpenTypedFile(path);
  struct stat st {};
  // The size is taken from the open descriptor, not from the path, so it belongs to the very file
  // that will be read even if the path is replaced meanwhile.
  if (fs().Fstat(fd.get(), &st) < 0) ThrowPlatformError(errno);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMostLogBytes)
    throw QuillError(ErrorKind::Platform, Message(MessageId::LogTooLarge, path, "4 GiB"), EFBIG);
  return LogFile(std::move(fd), size);
}

// Every read names its own offset, starting from 0, so repeated calls each see the log from its
// beginning.
std::optional<LogDamage> LogFile::ForEach(const std::function<bool(const LogEntry&)>& each) const {
  LogDecoder decoder;
  std::string chunk(kChunkBytes, '\0');
  std::uint64_t read = 0;
  // An empty file is at its end before any read, which keeps a read of zero bytes from being
  // requested.
  bool atEnd = size_ == 0;
  LogEntry entry;
  LogDamage damage;
  for (;;) {
    switch (decoder.Next(atEnd, entry, damage)) {
      case LogDecoder::Step::Entry:
        if (!each(entry)) return std::nullopt;
        break;
      case LogDecoder::Step::Damage: return damage;
      case LogDecoder::Step::End: return std::nullopt;
      case LogDecoder::Step::NeedMore: {
        // NeedMore comes only while read is below size_, so want is at least 1 and a result of 0
        // really means the end of the file. A 70000-byte log asks for 65536 bytes, then 4464; a
        // shorter read just leads to another round.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, size_ - read));
        const ssize_t n = fs().PRead(fd_.get(), chunk.data(), want, static_cast<off_t>(read));
        if (n < 0) ThrowPlatformError(errno);
        // A file cut shorter since it was opened ends where it now ends.
        if (n == 0) {
          // The next call to Next then reports a half-read entry as damage, or End if nothing is
          // left over.
          atEnd = true;
          break;
        }
        decoder.Append(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
        read += static_cast<std::uint64_t>(n);
        atEnd = read >= size_;
        break;
      }
    }
  }
}

ParsedLog ReadLogFile(const std::string& path) {
  ParsedLog log;
  log.damage = LogFile::Open(path, LogLinks::Refused).ForEach([&](const LogEntry& entry) {
    // The entry is copied because ForEach reuses the same object for the next one.
    log.entries.push_back(entry);
    return true;
  });
  return log;
}

void RunGrouper::Add(const LogEntry& entry) {
  std::visit(
      [&](const auto& record) {
        if constexpr (std::is_same_v<std::decay_t<decltype(record)>, LogStart>) {
          Start(entry.offset);
        } else {
          Add(record, entry.offset);
        }
      },
      entry.record);
}

// Reached with no run open only when an entry arrives without a start marker before it, hence
// started is false.
void RunGrouper::OpenRun(std::size_t offset) {
  if (runOpen_) return;
  groups_.RunBegins(offset, /*started=*/false);
  runOpen_ = true;
  folderOpen_ = false;
}

// A log whose first entry is a file record at offset 0 gives RunBegins(0, false), FolderBegins(0),
// then File.
void RunGrouper::OpenFolder(std::size_t offset) {
  OpenRun(offset);
  if (folderOpen_) return;
  groups_.FolderBegins(offset);
  folderOpen_ = true;
}

void RunGrouper::Start(std::size_t offset) {
  // A run that is still open when the next marker arrives is ended without a record first, which
  // also leaves no folder open for the new run.
  Finish();
  groups_.RunBegins(offset, /*started=*/true);
  runOpen_ = true;
}

void RunGrouper::Add(const RunRecord& record, std::size_t offset) {
  OpenRun(offset);
  // The folder must end before its run. It gets no record, and the offset passed is that of the
  // run record.
  if (folderOpen_) groups_.FolderEnds(nullptr, offset);
  groups_.RunEnds(&record, offset);
  runOpen_ = folderOpen_ = false;
}

void RunGrouper::Add(const FolderRecord& record, std::size_t offset) {
  OpenFolder(offset);
  groups_.FolderEnds(&record, offset);
  folderOpen_ = false;
}

void RunGrouper::Add(const FileRecord& record, std::size_t offset) {
  OpenFolder(offset);
  groups_.File(record, offset);
}

void RunGrouper::Add(const SubfolderRecord& record, std::size_t offset) {
  OpenFolder(offset);
  groups_.Subfolder(record, offset);
}

// Does nothing when no run is open, so a second call is harmless. A folder is open only inside an
// open run, so testing runOpen_ is enough.
void RunGrouper::Finish() {
  if (!runOpen_) return;
  if (folderOpen_) groups_.FolderEnds(nullptr, 0);
  groups_.RunEnds(nullptr, 0);
  runOpen_ = folderOpen_ = false;
}

std::vector<LoggedRun> GroupRuns(const std::vector<LogEntry>& entries) {
  // The calls to back() are valid because RunGrouper announces a run before its folders and a
  // folder before its items. A null record leaves the optional empty and its offset at 0.
  class Collect : public RunGroups {
   public:
    std::vector<LoggedRun> runs;
    void RunBegins(std::size_t offset, bool started) override {
      runs.push_back(LoggedRun{});
      runs.back().started = started;
      runs.back().offset = offset;
    }
    void FolderBegins(std::size_t offset) override {
      runs.back().folders.push_back(LoggedFolder{});
      runs.back().folders.back().offset = offset;
    }
    void File(const FileRecord& record, std::size_t offset) override {
      runs.back().folders.back().items.push_back(LogEntry{offset, record});
    }
    void Subfolder(const SubfolderRecord& record, std::size_t offset) override {
      runs.back().folders.back().items.push_back(LogEntry{offset, record});
    }
    void FolderEnds(const FolderRecord* record, std::size_t offset) override {
      if (!record) return;
      runs.back().folders.back().record = *record;
      runs.back().folders.back().recordOffset = offset;
    }
    void RunEnds(const RunRecord* record, std::size_t offset) override {
      if (!record) return;
      runs.back().closing = *record;
      runs.back().closingOffset = offset;
    }
  } collect;
  RunGrouper grouper(collect);
  for (const LogEntry& entry : entries) grouper.Add(entry);
  grouper.Finish();
  // A member of a local object is not moved implicitly on return, so without std::move all the
  // runs would be copied.
  return std::move(collect.runs);
}

}  // namespace quill
