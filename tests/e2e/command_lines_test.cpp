// The command lines of the three programs: one table each, read by the one
// parser. Every option a program takes is in its man page and every option
// the man page names is in the table; -h, -V and a bad option behave alike.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/command_options.h"
#include "quillconf/command_line.h"
#include "quillrun/command_line.h"
#include "support/named_row.h"
#include "support/temp_dir.h"
#include "tools/log_command.h"
#include "support/program_run.h"

namespace quill::testing {
namespace {

struct ProgramRow : quilltest::NamedRow {
  const char* program;
  std::span<const OptionRow> (*options)();
};

class CommandLine : public ::testing::TestWithParam<ProgramRow> {};

// "--name" and "-x" as the SYNOPSIS and OPTIONS sections of the man page write them.
std::set<std::string> ManPageOptions(const std::string& program) {
  std::ifstream in(std::string(QUILL_SOURCE_DIR) + "/packaging/man/" + program + ".1");
  std::set<std::string> found;
  bool inSection = false;
  // A dash that follows a letter joins a name ("quillsweep\-log"), it begins no option.
  static const std::regex option(R"((?:^|[^\\\w-])((?:\\-){1,2}[A-Za-z](?:[a-z]|\\-[a-z])*))");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH ", 0) == 0) inSection = line == ".SH SYNOPSIS" || line == ".SH OPTIONS";
    if (!inSection) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it)
      found.insert(std::regex_replace((*it)[1].str(), std::regex(R"(\\-)"), "-"));
  }
  return found;
}

TEST_P(CommandLine, ItsManPageNamesEveryOptionAndNoOther) {
  std::set<std::string> table;
  for (const OptionRow& row : GetParam().options()) {
    table.insert("--" + std::string(row.name));
    if (row.letter) table.insert(std::string("-") + row.letter);
  }
  EXPECT_EQ(ManPageOptions(GetParam().program), table);
}

TEST_P(CommandLine, HelpVersionAndABadOptionNeedNoDisplay) {
  const std::string path = BinDir() + "/" + GetParam().program;
  if (!IsExecutable(path)) GTEST_SKIP() << path << " is not built";
  TempDir scratch;
  const Env noDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
  const std::string program = GetParam().program;
  for (const char* help : {"-h", "--help"}) {
    const Ran ran = RunProgram({path, help}, noDisplay, scratch.path());
    EXPECT_EQ(ran.status, 0) << help << ran.err;
    EXPECT_EQ(ran.out.rfind("Usage: " + program + " ", 0), 0u) << help << ran.out;
    EXPECT_EQ(ran.err, "") << help;
  }
  for (const char* version : {"-V", "--version"}) {
    const Ran ran = RunProgram({path, version}, noDisplay, scratch.path());
    EXPECT_EQ(ran.status, 0) << version;
    EXPECT_EQ(ran.out, program + " 2.10 (Quillsweep)\n") << version;
  }
  for (const auto& [bad, problem] : {std::pair{"--x", "unknown option '--x'"}, std::pair{"-x", "unknown option '-x'"},
                                     std::pair{"--help=1", "option '--help' takes no value"}}) {
    const Ran ran = RunProgram({path, bad, "--help"}, noDisplay, scratch.path());
    EXPECT_EQ(ran.status, kBadUsageStatus) << bad;
    EXPECT_EQ(ran.out, "") << bad;
    EXPECT_EQ(ran.err, program + ": " + problem + "\nTry '" + program + " --help'.\n") << bad;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine,
                         ::testing::Values(ProgramRow{{"Quillrun"}, "Quillrun", &QuillrunOptions},
                                           ProgramRow{{"Quillconf"}, "Quillconf", &QuillconfOptions},
                                           ProgramRow{{"quillsweep_log"}, "quillsweep-log", &logview::LogOptions}),
                         quilltest::RowName());

// Quillconf's own forms: its value in both spellings, and nothing else.
TEST(QuillconfCommandLine, TakesTheHistoryDayOnly) {
  const auto parse = [](std::vector<std::string> args) { return ParseArguments(QuillconfOptions(), args); };
  EXPECT_EQ(*parse({"--history", "2026-12-20"}).Value(kHistoryOption), "2026-12-20");
  EXPECT_EQ(*parse({"--history=2026-12-20"}).Value(kHistoryOption), "2026-12-20");
  EXPECT_EQ(parse({"--history"}).problem, "--history needs a day, written YYYY-MM-DD");
  EXPECT_EQ(parse({"2026-12-20"}).problem, "unexpected argument '2026-12-20'");
}

// A --restore-run that cannot be carried out is bad usage, told before any display is looked for.
TEST(QuillconfCommandLine, ABadRestoreRunIsBadUsageWithoutADisplay) {
  const std::string path = BinDir() + "/Quillconf";
  if (!IsExecutable(path)) GTEST_SKIP() << path << " is not built";
  TempDir scratch;
  const Env noDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
  for (const auto& [args, problem] :
       {std::pair<std::vector<std::string>, std::string>{{"--restore-run", "1"}, "--restore-run goes with --history DAY"},
        {{"--history", "2026-12-20", "--restore-run", "0"},
         "--restore-run needs the number of a run (1 for the first), not 0"},
        {{"--history", "2026-12-20", "--restore-run", "x2"},
         "--restore-run needs the number of a run (1 for the first), not x2"}}) {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    const Ran ran = RunProgram(argv, noDisplay, scratch.path());
    EXPECT_EQ(ran.status, kBadUsageStatus) << problem;
    EXPECT_EQ(ran.err, "Quillconf: " + problem + "\nTry 'Quillconf --help'.\n");
  }
}

}  // namespace
}  // namespace quill::testing
