#include "engine/folder_code.h"

#include "platform/errors.h"

namespace quill {

void EncodeFolderCode(PackedWriter& out, const FolderCode& record, CodeForm form) {
  // Encoded aside first, so a refused text leaves the caller's buffer untouched.
  PackedWriter body;
  body.String(record.path);
  body.Int16(record.subfolderFiles);
  body.Int16(record.deleteSubfolders);
  body.Int16(record.ignoreUserProtection);
  if (form == CodeForm::Current) body.Int16(record.ignoreSystemProtection);
  body.Date(record.updated);
  body.ByteArray(record.opcodes);
  body.StringArray(record.arguments);
  out.Raw(body.bytes());
}

FolderCode DecodeFolderCode(PackedReader& in, CodeForm form) {
  const std::size_t start = in.position();
  try {
    FolderCode record;
    record.path = in.String();
    record.subfolderFiles = in.Int16();
    record.deleteSubfolders = in.Int16();
    record.ignoreUserProtection = in.Int16();
    record.ignoreSystemProtection = form == CodeForm::Current ? in.Int16() : kFalse;
    record.updated = in.Date();
    record.opcodes = in.ByteArray();
    record.arguments = in.StringArray();
    // Every caller indexes the two arrays in step from slot 0; a body that
    // breaks that is damaged, not a program.
    if (record.opcodes.empty() || record.opcodes.size() != record.arguments.size()) ThrowReadError();
    return record;
  } catch (...) {
    in.Seek(start);
    throw;
  }
}

}  // namespace quill
