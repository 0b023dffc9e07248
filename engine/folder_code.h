#pragma once
// One configured folder: its path, four option flags (-1 set, 0 clear), the
// time it was built and its program as parallel opcode/argument arrays whose
// slot 0 carries no instruction.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/packed_record.h"

namespace quill {

constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;

struct FolderCode {
  std::string path;
  std::int16_t subfolderFiles = kFalse;
  std::int16_t deleteSubfolders = kFalse;
  std::int16_t ignoreUserProtection = kFalse;
  std::int16_t ignoreSystemProtection = kFalse;
  double updated = 0;
  std::vector<std::uint8_t> opcodes{0};
  std::vector<std::string> arguments{std::string()};

  bool operator==(const FolderCode&) const = default;
};

// The on-disk forms of a kind-5 body: the current one and that of version
// 2.00, which lacks IgnoreSystemProtection.
enum class CodeForm { Current, Version200 };

void EncodeFolderCode(PackedWriter& out, const FolderCode& record, CodeForm form = CodeForm::Current);
// Raises ReadError on a short or damaged body; in the 2.00 form
// ignoreSystemProtection is 0.
FolderCode DecodeFolderCode(PackedReader& in, CodeForm form = CodeForm::Current);

}  // namespace quill
