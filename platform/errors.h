#pragma once
// Errors of the system: raised, never returned, and caught per unit of work
// (an instruction's folder, a file, a run). Each carries its message: what()
// is its Japanese text, which the log stores; a box or a terminal shows the
// message in the chosen language.
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/message.h"

namespace quill {

enum class ErrorKind {
  OutOfRange,       // a list number below 1, more than ten argument fields
  InvalidArgument,  // a quoted field without two quotes, a vanished file, ...
  Overflow,         // a number outside 32 bits, more than 255 commas
  ReadError,        // a read past the end of a packed file or a damaged count
  Platform,         // a failed system call; the text is strerror's
  TextTooLong,      // a String of more than 65,535 bytes
  Settings,         // the settings store cannot be opened or used
  NotRegularFile,   // a link, folder or FIFO in place of a file of the program directory
  Lock,             // a lock file of another user, or a lock held elsewhere for too long
};

class QuillError : public std::runtime_error {
 public:
  QuillError(ErrorKind kind, Message message, int errnum = 0)
      : std::runtime_error(message.Japanese()), kind_(kind), errnum_(errnum), message_(std::move(message)) {}
  ErrorKind kind() const noexcept { return kind_; }
  int errnum() const noexcept { return errnum_; }
  const Message& message() const noexcept { return message_; }

 private:
  ErrorKind kind_;
  int errnum_;
  Message message_;
};

// What an error caught as std::exception says: a QuillError's message,
// OutOfMemory for std::bad_alloc, or what() of any other as data.
Message MessageOf(const std::exception& error);

// The platform's descriptive text of an errno value, in the user's locale.
std::string ErrorText(int errnum);

[[noreturn]] void ThrowOutOfRange();
[[noreturn]] void ThrowInvalidArgument();
[[noreturn]] void ThrowOverflow();
[[noreturn]] void ThrowReadError();
// errnum is an errno value; the text is ErrorText(errnum).
[[noreturn]] void ThrowPlatformError(int errnum);
[[noreturn]] void ThrowTextTooLong(std::size_t length);

// "End the program at once": no later start-up step runs, no window opens,
// nothing further is written. Each program's entry turns it into an exit.
struct EndProgram {};

}  // namespace quill
