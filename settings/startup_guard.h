#pragma once
#include <cstdint>

#include "settings/app_context.h"

namespace quill {

// Refuses a program directory that is the root, then settings of a newer
// version (each with its message, then throws EndProgram). Returns the stored
// version otherwise.
std::int32_t StartupGuard(AppContext& ctx);

// StartupGuard, MigratePredecessor, UpgradeSettings in this order: the start
// of either program before its window fills. Throws EndProgram when one of
// them ends the program.
void RunStartupSteps(AppContext& ctx);

}  // namespace quill
