// The one command-line parser: the forms every program reads the same way.
#include "platform/command_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/named_row.h"

namespace quill {
namespace {

// The values 0, 1 and 2 appear as numbers in the expected texts below, so a new key belongs at the
// end.
enum Key { kQuiet, kDir, kHelp };

// Covers the three kinds of option: a plain flag, one that takes a value, and one that also has a
// letter. The needsValue text is itself the problem reported when the value is missing, and the
// line break in the help of "dir" tests the indenting of continued lines.
constexpr OptionRow kTable[] = {
    {.key = kQuiet, .name = "quiet", .help = "say less"},
    {.key = kDir, .name = "dir", .value = "DIR", .needsValue = "--dir needs a folder", .help = "the folder\nof the logs"},
    {.key = kHelp, .name = "help", .letter = 'h', .help = "this text"},
};

struct FormRow : quilltest::NamedRow {
  std::vector<std::string> args;
  std::string parsed;  // "key=value" of each option, then "| operands"; or the problem
};

// The options and operands as one text, or the problem.
std::string Shown(const ParsedArguments& p) {
  // A problem hides whatever was parsed before it, so {"--quiet", "--x"} shows only the unknown
  // option.
  if (!p.problem.empty()) return p.problem;
  std::string out;
  for (const GivenOption& o : p.options) out += std::to_string(o.key) + "=" + o.value + " ";
  out += "|";
  for (const std::string& operand : p.operands) out += " " + operand;
  return out;
}

class Forms : public ::testing::TestWithParam<FormRow> {};

// Each row is compared as a single text: {"a", "--quiet", "b"} gives "0= | a b", the options first
// and then the operands, each group in the order given.
TEST_P(Forms, ParseAsEveryProgramReadsThem) {
  EXPECT_EQ(Shown(ParseArguments(kTable, GetParam().args, Operands::Taken)), GetParam().parsed);
}

// A value is taken as it stands: "--dir=/x=y" splits at the first equals sign only, and "--dir"
// followed by "--quiet" takes that as its folder. An empty value after the equals sign is still a
// value, whereas "--dir" at the end is a problem.
INSTANTIATE_TEST_SUITE_P(
    Table, Forms,
    ::testing::Values(FormRow{{"Nothing"}, {}, "|"}, FormRow{{"LongFlag"}, {"--quiet"}, "0= |"},
                      FormRow{{"ShortLetter"}, {"-h"}, "2= |"},
                      FormRow{{"ValueAsNextArgument"}, {"--dir", "/x"}, "1=/x |"},
                      FormRow{{"ValueAfterEquals"}, {"--dir=/x=y"}, "1=/x=y |"},
                      FormRow{{"EmptyValueAfterEquals"}, {"--dir="}, "1= |"},
                      FormRow{{"ValueThatLooksLikeAnOption"}, {"--dir", "--quiet"}, "1=--quiet |"},
                      FormRow{{"OperandsKeepTheirOrder"}, {"a", "--quiet", "b"}, "0= | a b"},
                      FormRow{{"DashAloneIsAnOperand"}, {"-"}, "| -"},
                      FormRow{{"DoubleDashEndsTheOptions"}, {"--", "--quiet", "-h"}, "| --quiet -h"},
                      FormRow{{"UnknownLong"}, {"--quiet", "--x"}, "unknown option '--x'"},
                      FormRow{{"UnknownLongWithValue"}, {"--x=1"}, "unknown option '--x'"},
                      FormRow{{"NoPrefixMatching"}, {"--qui"}, "unknown option '--qui'"},
                      FormRow{{"UnknownLetter"}, {"-q"}, "unknown option '-q'"},
                      FormRow{{"NoLetterClusters"}, {"-hh"}, "unknown option '-hh'"},
                      FormRow{{"LongNameWithOneDash"}, {"-help"}, "unknown option '-help'"},
                      FormRow{{"ValueWhereNoneBelongs"}, {"--quiet=yes"}, "option '--quiet' takes no value"},
                      FormRow{{"MissingValue"}, {"--dir"}, "--dir needs a folder"},
                      FormRow{{"FirstProblemWins"}, {"--y", "--x"}, "unknown option '--y'"}),
    quilltest::RowName());

// Without the third argument operands are refused. The "--" itself is no operand, so alone it
// passes, but it turns the "--quiet" after it into one.
TEST(Operands, AreRefusedWhereTheProgramTakesNone) {
  EXPECT_EQ(ParseArguments(kTable, {"--quiet", "a.tmp"}).problem, "unexpected argument 'a.tmp'");
  EXPECT_EQ(ParseArguments(kTable, {"--", "--quiet"}).problem, "unexpected argument '--quiet'");
  EXPECT_EQ(ParseArguments(kTable, {"--"}).problem, "");
}

TEST(LastValue, WinsAndAbsentOptionsHaveNone) {
  const ParsedArguments p = ParseArguments(kTable, {"--dir", "/a", "--dir=/b"});
  // Stops the test before the pointer is dereferenced, as Value gives null for an option that was
  // not given.
  ASSERT_NE(p.Value(kDir), nullptr);
  EXPECT_EQ(*p.Value(kDir), "/b");
  EXPECT_FALSE(p.Has(kHelp));
}

// The widest left part, "-h, --help", has 10 characters. With two spaces before and two after,
// every help text starts after 14 columns, and so does the second line of the help for "dir".
TEST(Texts, OfHelpAndOfBadUsage) {
  const OperandHelp operands[] = {{"FILE", "a log"}};
  EXPECT_EQ(OptionHelp(kTable, operands),
            "  FILE        a log\n"
            "  --quiet     say less\n"
            "  --dir DIR   the folder\n"
            "              of the logs\n"
            "  -h, --help  this text\n");
  EXPECT_EQ(BadUsageText("Quillrun", "unknown option '--x'"), "Quillrun: unknown option '--x'\nTry 'Quillrun --help'.\n");
}

}  // namespace
}  // namespace quill
