#pragma once
#include "settings/app_context.h"

namespace quill {

// Brings settings and Code.lst of any version from 1.65 up to 2.10 and writes
// the version 210 at the end of a start it lets pass. Throws EndProgram when
// the start must end. True when a conversion ran.
bool UpgradeSettings(AppContext& ctx);

}  // namespace quill
