// The language's pattern match and the file system's wildcard rule: text and
// pattern are the input's two parts around its first NUL byte.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/pattern_match.h"
#include "platform/errors.h"
#include "platform/file_listing.h"

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string_view text = input.substr(0, cut);
  const std::string_view pattern = cut == std::string_view::npos ? input : input.substr(cut + 1);
  try {
    const bool matched = PatternMatch(text, pattern);
    // "*" before any pattern changes nothing about a match that already holds.
    if (matched && !PatternMatch(text, std::string("*") + std::string(pattern))) std::abort();
  } catch (const QuillError& e) {
    if (e.kind() != ErrorKind::InvalidArgument) std::abort();
  }
  WildcardNameMatch(text, pattern);
  if (!WildcardNameMatch(text, "*")) std::abort();
  return 0;
}
