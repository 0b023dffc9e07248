#pragma once
// The one command-line parser of Quillrun, Quillconf and quillsweep-log: each
// program lists its options in a table, and every program then reads the
// same forms. "--name" and, where the row has a letter, "-x"; an option that
// takes a value reads it from the next argument or after "=" ("--dir=DIR");
// "--" ends the options. Long names are matched whole, never by a prefix.
// Anything else that begins with "-" is an unknown option; the rest are
// operands. Parsing touches nothing, so a bad form ends before any file.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// One option of a program. Its --help lines are made from the row, so what
// --help lists is what the parser takes.
struct OptionRow {
  int key;                           // the program's own value for the option
  std::string_view name;             // the long form without its "--"
  char letter = 0;                   // the short form's letter; 0 for none
  std::string_view value = {};       // the value's name in --help ("DIR"); empty: it takes none
  std::string_view needsValue = {};  // the problem when its value is missing
  std::string_view help = {};        // its text in --help; each "\n" begins another line
};

struct GivenOption {
  int key;
  std::string value;
};

struct ParsedArguments {
  std::vector<GivenOption> options;   // in the order given
  std::vector<std::string> operands;  // in the order given, and all after "--"
  std::string problem;                // the first form that is wrong; empty when none

  bool Has(int key) const;
  // The value of the last time key was given; nullptr when it was not.
  const std::string* Value(int key) const;
};

enum class Operands { Refused, Taken };

// args excludes the program's own name; parsing stops at the first problem.
// A program that takes no operands refuses the first as "unexpected argument".
ParsedArguments ParseArguments(std::span<const OptionRow> table, const std::vector<std::string>& args,
                               Operands operands = Operands::Refused);

// A line of --help for what is no option: "(nothing)", an operand "DAY".
struct OperandHelp {
  std::string_view what;
  std::string_view help;  // each "\n" begins another line
};

// The lines of --help for the operands and then the options
// ("  -h, --help     this text"), the texts in one column, continued lines
// indented to it.
std::string OptionHelp(std::span<const OptionRow> table, std::span<const OperandHelp> operands = {});

// Bad usage ends a program with exit status 2 and two lines on stderr:
// "<program>: <problem>" and "Try '<program> --help'.".
inline constexpr int kBadUsageStatus = 2;
std::string BadUsageText(std::string_view program, std::string_view problem);

}  // namespace quill
