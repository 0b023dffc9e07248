#pragma once
// Messages the editor shows that more than one page uses.
#include <exception>

#include "platform/errors.h"

namespace quill {

// A failed read or write of Code.lst or Code.tmp; the error's own text follows.
inline Message CodeFileFailure(const std::exception& e) {
  return Paragraphs({Message(MessageId::CodeFileNotUpdated), MessageOf(e)});
}

}  // namespace quill
