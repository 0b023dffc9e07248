// quillsweep-log: prints a daily log of Quillrun; --restore puts back what a run moved to the trash.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/language.h"
#include "platform/program_directory.h"
#include "tools/log_command.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const quill::Language language = quill::ChooseLanguageFromEnvironment();
  std::string programDirectory, problem;
  try {
    // The reader is installed beside Quillrun (a link to it in bin/ resolves
    // there through /proc/self/exe), so it finds the same program directory.
    programDirectory = quill::ProgramDirectory(quill::DataFolder::LookOnly);
  } catch (const quill::QuillError& e) {
    // Left empty: a day then needs --dir, a file path works as it is.
    problem = "quillsweep-log: " + e.message().In(language) + "\n";
  }
  // Printed as the log is read: a long log is never held as text.
  class Stdout : public quill::logview::TextSink {
   public:
    void Put(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  } out;
  quill::logview::CommandResult result = quill::logview::RunLogCommand(args, programDirectory, language, &out);
  std::fwrite(result.out.data(), 1, result.out.size(), stdout);
  // Why the program directory is unknown, said only when a day's log was wanted from it.
  if (result.status != 0 && !problem.empty()) std::fputs(problem.c_str(), stderr);
  std::fwrite(result.err.data(), 1, result.err.size(), stderr);
  if (std::fflush(stdout) != 0) return quill::logview::kExitUsage;
  return result.status;
}
