/*
 * Packs the four record types field by field, reads them back, and tells from status and message
 * what became of a file or run. Each Encode and its matching Decode name the same fields in the
 * same order, which is all that ties a value to its field here, so the two must change together.
 * The kind byte is left to the caller on both sides. FitForLog is for texts too long to encode,
 * and the clamping helpers keep 64-bit amounts inside the 32-bit fields.
 */
#include "engine/log_records.h"

#include <cstdio>
#include <limits>

#include "platform/message_table.h"
#include "platform/ole_date.h"

namespace quill {

void Encode(PackedWriter& out, const RunRecord& r) {
  out.Date(r.startTime);
  out.Int32(r.filesExamined);
  out.Int32(r.bytesExamined);
  out.Int32(r.filesDeleted);
  out.Int32(r.bytesDeleted);
  out.Int32(r.foldersFound);
  out.Int32(r.foldersRemoved);
  out.Byte(r.status);
  out.String(r.message);
}

void Encode(PackedWriter& out, const FolderRecord& r) {
  out.String(r.folder);
  out.Int16(r.subfolderFiles);
  out.Int16(r.deleteSubfolders);
  out.Int16(r.ignoreUserProtection);
  out.Int16(r.ignoreSystemProtection);
  out.Int32(r.filesExamined);
  out.Int32(r.filesDeleted);
  out.Int32(r.foldersFound);
  out.Int32(r.foldersRemoved);
  out.Byte(r.status);
  out.String(r.message);
}

void Encode(PackedWriter& out, const FileRecord& r) {
  out.String(r.fileName);
  out.String(r.directory);
  out.String(r.folder);
  out.Int32(r.size);
  out.Date(r.modified);
  out.Byte(r.status);
  out.String(r.message);
}

void Encode(PackedWriter& out, const SubfolderRecord& r) {
  out.String(r.path);
  out.String(r.folder);
  out.Byte(r.status);
  out.String(r.message);
}

namespace {

bool Fits(const std::string& text) { return text.size() <= kMaxStringBytes; }

void Fit(std::string& text) {
  if (Fits(text)) return;
  constexpr std::string_view kEllipsis = "\u2026";
  // With a limit of 65,535 bytes and a 3-byte ellipsis, keep starts at 65,532. If a 3-byte
  // character occupies bytes 65,530 to 65,532, the loop steps back to its lead byte at 65,530, and
  // the result is 65,533 bytes long.
  std::size_t keep = kMaxStringBytes - kEllipsis.size();
  // Never cut a UTF-8 sequence: step back over its continuation bytes.
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  text.resize(keep);
  text += kEllipsis;
}

}  // namespace

bool FitsEncoding(const FileRecord& r) {
  return Fits(r.fileName) && Fits(r.directory) && Fits(r.folder) && Fits(r.message);
}
bool FitsEncoding(const SubfolderRecord& r) { return Fits(r.path) && Fits(r.folder) && Fits(r.message); }

void FitForLog(FileRecord& r) {
  for (std::string* text : {&r.fileName, &r.directory, &r.folder, &r.message}) Fit(*text);
}
void FitForLog(SubfolderRecord& r) {
  for (std::string* text : {&r.path, &r.folder, &r.message}) Fit(*text);
}

// Each read advances the reader, so the reads stay separate statements in the order Encode wrote
// them; as arguments of one call their order would be unspecified.
RunRecord DecodeRunRecord(PackedReader& in) {
  RunRecord r;
  r.startTime = in.Date();
  r.filesExamined = in.Int32();
  r.bytesExamined = in.Int32();
  r.filesDeleted = in.Int32();
  r.bytesDeleted = in.Int32();
  r.foldersFound = in.Int32();
  r.foldersRemoved = in.Int32();
  r.status = in.Byte();
  r.message = in.String();
  return r;
}

FolderRecord DecodeFolderRecord(PackedReader& in) {
  FolderRecord r;
  r.folder = in.String();
  r.subfolderFiles = in.Int16();
  r.deleteSubfolders = in.Int16();
  r.ignoreUserProtection = in.Int16();
  r.ignoreSystemProtection = in.Int16();
  r.filesExamined = in.Int32();
  r.filesDeleted = in.Int32();
  r.foldersFound = in.Int32();
  r.foldersRemoved = in.Int32();
  r.status = in.Byte();
  r.message = in.String();
  return r;
}

FileRecord DecodeFileRecord(PackedReader& in) {
  FileRecord r;
  r.fileName = in.String();
  r.directory = in.String();
  r.folder = in.String();
  r.size = in.Int32();
  r.modified = in.Date();
  r.status = in.Byte();
  r.message = in.String();
  return r;
}

SubfolderRecord DecodeSubfolderRecord(PackedReader& in) {
  SubfolderRecord r;
  r.path = in.String();
  r.folder = in.String();
  r.status = in.Byte();
  r.message = in.String();
  return r;
}

// A deleted file carries the same status, so the message is what tells the two apart.
bool WentToTrash(const FileRecord& record) {
  return record.status == kStatusDone && StoredMessageId(record.message) == MessageId::FileTrashed;
}

bool CameBack(const FileRecord& record) {
  return record.status == kStatusDone && StoredMessageId(record.message) == MessageId::FileRestored;
}

bool LeftInTrash(const FileRecord& record) {
  // The text around its reason: "ごみ箱に残しました（" ... "）".
  const std::string_view text = StoredText(MessageId::RestoreKept);
  // The message is matched by the text around its placeholder because the reason in between
  // varies. The stored text has to contain "%1", since both substr calls build on the position
  // found. The size check keeps head and tail from overlapping in a short message.
  const std::size_t at = text.find("%1");
  const std::string_view head = text.substr(0, at), tail = text.substr(at + 2);
  return record.status == kStatusNotDone && record.message.size() >= head.size() + tail.size() &&
         record.message.starts_with(head) && record.message.ends_with(tail);
}

bool IsRestore(const FolderRecord& record) { return StoredMessageId(record.message) == MessageId::RestoreFolderDone; }
bool IsRestore(const RunRecord& record) { return StoredMessageId(record.message) == MessageId::RestoreRunDone; }

std::string LogFileName(double oleDate) {
  LocalDateTime l = LocalFromOleDate(oleDate);
  char buffer[64];
  // The full-width solidus is an ordinary character in a file name, where "/" would separate
  // directories. ParseLogName reads this same layout back.
  std::snprintf(buffer, sizeof buffer, "%04d／%02d／%02d.QS", l.year, l.month, l.day);
  return buffer;
}

std::int32_t ClampToInt32(std::int64_t value) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (value > kMax) return static_cast<std::int32_t>(kMax);
  if (value < 0) return 0;
  return static_cast<std::int32_t>(value);
}

// The sum is formed in 64 bits, so 2,147,483,000 plus 1,000 ends at 2,147,483,647 instead of
// wrapping, and a sum below zero ends at 0.
void AddClamped(std::int32_t& total, std::int64_t amount) {
  total = ClampToInt32(static_cast<std::int64_t>(total) + amount);
}

}  // namespace quill
