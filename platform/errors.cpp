#include "platform/errors.h"

#include <clocale>
#include <cstring>
#include <locale.h>

namespace quill {

std::string ErrorText(int errnum) {
  // strerror_l with the process locale, so the text follows the user's language.
  locale_t loc = newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(0));
  std::string text;
  if (loc != static_cast<locale_t>(0)) {
    text = strerror_l(errnum, loc);
    freelocale(loc);
  } else {
    char buffer[256];
    text = strerror_r(errnum, buffer, sizeof buffer);
  }
  return text;
}

void ThrowOutOfRange() {
  throw QuillError(ErrorKind::OutOfRange, "インデックスが有効範囲にありません。");
}
void ThrowInvalidArgument() {
  throw QuillError(ErrorKind::InvalidArgument, "プロシージャの呼び出し、または引数が不正です。");
}
void ThrowOverflow() { throw QuillError(ErrorKind::Overflow, "オーバーフローしました。"); }
void ThrowReadError() {
  throw QuillError(ErrorKind::ReadError, "ファイルの終わりを超えて読み込もうとしました。");
}
void ThrowPlatformError(int errnum) {
  throw QuillError(ErrorKind::Platform, ErrorText(errnum), errnum);
}
void ThrowTextTooLong(std::size_t length) {
  throw QuillError(ErrorKind::TextTooLong,
                   "文字列が長すぎます（" + std::to_string(length) + " バイト、上限 65535 バイト）。");
}

}  // namespace quill
