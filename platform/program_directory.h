#pragma once
#include <string>

#include "platform/path_rules.h"  // its callers join names to it

namespace quill {

// The directory that holds the running executable (/proc/self/exe), without a
// trailing "/" except for "/" itself: where the programs and Quillrun's
// window module are.
std::string ExecutableDirectory();

// The user's data home: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share (the password entry's home when HOME is unset).
std::string DataHome();

// Whether the per-user program directory may be created when it is missing:
// the readers and the dry run write nothing, not even a folder.
enum class DataFolder { Create, LookOnly };

// The program directory of programs installed in executableDir, which keeps
// Code.lst, SaveDate.lst, the daily logs and DelList.txt:
//  - executableDir itself when it holds a Code.lst of the running user's, or
//    when the user may write to it and it is not below /usr (the user install,
//    the build tree);
//  - otherwise (a system install) dataHome + "/quillsweep", created 0700 with
//    any missing parent when mode is Create. It is refused (QuillError with the
//    folder and the reason) when it, or the data home, is a link of another
//    user, is owned by another user (the data home may be root's), is not a
//    folder, or may be written by others (a shared folder without the sticky
//    bit, for the data home): a folder named by an inherited environment must
//    never hand this user's run the programs of someone else.
std::string ChooseProgramDirectory(const std::string& executableDir, const std::string& dataHome,
                                   DataFolder mode);

// ChooseProgramDirectory(ExecutableDirectory(), DataHome(), mode). Only the
// programs' entries call this; the core is always handed its program directory.
std::string ProgramDirectory(DataFolder mode);

}  // namespace quill
