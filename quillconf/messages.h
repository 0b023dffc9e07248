#pragma once
// Texts the editor shows that more than one page uses.
#include <exception>
#include <string>

namespace quill {

// A failed read or write of Code.lst or Code.tmp; the platform's text follows.
inline std::string CodeFileFailure(const std::exception& e) {
  return std::string("コードファイルを更新できませんでした。\r\n\r\n") + e.what();
}

}  // namespace quill
