/*
 * Turns errno values and caught exceptions into displayable text, and gives several kinds of
 * failure one helper that builds and throws the matching QuillError.
 */
#include "platform/errors.h"

#include <clocale>
#include <cstring>
#include <new>
#include <locale.h>

namespace quill {

std::string ErrorText(int errnum) {
  // strerror_l with the process locale, so the text follows the user's language.
  locale_t loc = newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(0));
  std::string text;
  if (loc != static_cast<locale_t>(0)) {
    // Copied into text before freelocale, because the returned string may not outlive the locale.
    text = strerror_l(errnum, loc);
    freelocale(loc);
  } else {
    char buffer[256];
    // This form of strerror_r returns the text's address, which need not be buffer, so the result
    // is what counts.
    text = strerror_r(errnum, buffer, sizeof buffer);
  }
  return text;
}

Message MessageOf(const std::exception& error) {
  // Tested first: falling through to what() would keep only the Japanese text, as plain data.
  if (const auto* own = dynamic_cast<const QuillError*>(&error)) return own->message();
  if (dynamic_cast<const std::bad_alloc*>(&error)) return Message(MessageId::OutOfMemory);
  return Message::Data(error.what());
}

void ThrowOutOfRange() { throw QuillError(ErrorKind::OutOfRange, Message(MessageId::IndexOutOfRange)); }
void ThrowInvalidArgument() { throw QuillError(ErrorKind::InvalidArgument, Message(MessageId::InvalidCall)); }
void ThrowOverflow() { throw QuillError(ErrorKind::Overflow, Message(MessageId::Overflow)); }
void ThrowReadError() { throw QuillError(ErrorKind::ReadError, Message(MessageId::ReadPastEnd)); }
void ThrowPlatformError(int errnum) {
  throw QuillError(ErrorKind::Platform, Message::Data(ErrorText(errnum)), errnum);
}
void ThrowTextTooLong(std::size_t length) {
  throw QuillError(ErrorKind::TextTooLong, Message(MessageId::TextTooLong, length));
}

}  // namespace quill
