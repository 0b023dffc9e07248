#pragma once
#include <string>

#include "platform/path_rules.h"  // its callers join names to it

namespace quill {

// The directory that holds the running executable (/proc/self/exe), without a
// trailing "/" except for "/" itself. Only the programs' entries call this;
// the core is always handed its program directory.
std::string ProgramDirectory();

}  // namespace quill
