#pragma once
#include "settings/app_context.h"

namespace quill {

// Takes over and splits the predecessor's settings ("Ombrevane") between this
// system and its sibling, leaving this system at version 165. Throws
// EndProgram when the user refuses. True when predecessor settings were found.
bool MigratePredecessor(AppContext& ctx);

}  // namespace quill
