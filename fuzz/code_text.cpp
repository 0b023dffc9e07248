// The text form of code lines: the canonical form of any line, the field
// splitting and number reading, the compilation of lines into a record, and
// the compiler of the older versions' folder texts.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/code_text.h"
#include "engine/folder_code.h"
#include "fuzz_support.h"
#include "platform/errors.h"
#include "settings/folder_text_compiler.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    lines.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& line : lines) {
    FormatCodeLine(line);  // never refuses
    try {
      const int fields = CountCommas(line) + 1;
      for (int k = 1; k <= fields; ++k) {
        const std::string field = ArgumentField(line, k);
        try {
          ReadNumber(field);
        } catch (const QuillError&) {
        }
        try {
          QuotedText(field);
        } catch (const QuillError&) {
        }
      }
    } catch (const QuillError&) {
    }
  }
  try {
    CompileFolderText(input);
  } catch (const QuillError&) {
  }
  fuzz::SilentInteraction ui;
  try {
    FolderCode record = CompileProgram("/data/fuzz", kTrue, kFalse, kFalse, kTrue, lines, ui);
    if (record.opcodes.size() != record.arguments.size()) std::abort();
    PackedWriter out;
    EncodeFolderCode(out, record);
    PackedReader in(out.bytes());
    if (!(DecodeFolderCode(in) == record) || !in.AtEnd()) std::abort();  // what is saved reads back
  } catch (const QuillError& e) {
    if (e.kind() != ErrorKind::TextTooLong) std::abort();
  }
  return 0;
}
