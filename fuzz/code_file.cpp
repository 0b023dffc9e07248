// Code.lst readers: the folder list, the look-up of one folder, the record
// decoder in both forms, and the rewrite's walk over whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/code_file.h"
#include "fuzz_support.h"
#include "platform/errors.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = fuzz::ScratchFolder();
  fuzz::PutFile(CodeFilePath(dir), data, size);
  try {
    for (const std::string& path : ReadFolderList(dir)) {
      if (!FindFolderCode(dir, path)) std::abort();  // a listed folder is always found
      ReadFolderCode(dir, path);
    }
  } catch (const QuillError&) {
  }
  try {
    FindFolderCode(dir, "/data/tmp");
  } catch (const QuillError&) {
  }
  for (CodeForm form : {CodeForm::Current, CodeForm::Version200}) {
    PackedReader in(std::string_view(reinterpret_cast<const char*>(data), size));
    try {
      while (!in.AtEnd()) {
        const std::uint8_t kind = in.Byte();
        if (kind == kKindFolder || kind == kKindKept) DecodeFolderCode(in, form);
      }
    } catch (const QuillError&) {
    }
  }
  // The rewrite reads the whole file before it writes: a damaged one is left as
  // it was. The upgrade's conversion reads the 2.00 form the same way.
  for (CodeForm form : {CodeForm::Version200, CodeForm::Current}) {
    try {
      CodeRewrite rewrite;
      rewrite.readForm = form;
      RewriteCodeFile(dir, rewrite);
    } catch (const QuillError& e) {
      if (e.kind() != ErrorKind::ReadError) std::abort();
    }
  }
  return 0;
}
