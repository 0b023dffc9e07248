#pragma once
// Quillconf's command line: its options and the text of --help. Read before
// any window exists, so --help and a bad form need no display.
#include <span>
#include <string>

#include "platform/command_options.h"

namespace quill {

enum QuillconfOption { kHistoryOption, kRestoreRunOption, kHelpOption, kVersionOption };

std::span<const OptionRow> QuillconfOptions();
std::string QuillconfUsage();
// What is wrong with --restore-run in parsed (it goes with --history, and names a run from 1); empty when nothing.
std::string RestoreRunProblem(const ParsedArguments& parsed);

}  // namespace quill
