#pragma once
// A file moved to the trash as the folder stage moves it, with the record the
// run logs for it: the start of a restore's tests.
#include <string>

#include "engine/log_records.h"

namespace quill::testing {

// Moves folder/relative into the trash of dataHome (the running user's) from
// the folder's tree, and returns its file record as a run logs it. The
// record's status is "not done" when the move failed.
FileRecord TrashForLog(const std::string& dataHome, const std::string& folder, const std::string& relative);

}  // namespace quill::testing
