#pragma once
// What the deleter's exit status says: the run and the dry run end with one,
// and so does a command line that is none of the program's forms.
namespace quill {

enum class ExitStatus : int {
  Done = 0,         // the run ended with status 1 (or --help, --version, a cancel)
  Failed = 1,       // a folder or the run ended with status 128, the log could not be written,
                    // the start ended the program, or there is no display for the window
  BadUsage = 2,     // the command line is none of the forms of --help
};

}  // namespace quill
