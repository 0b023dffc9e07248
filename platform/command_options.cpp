/*
 * Reads arguments against a program's option table and builds the help text from the same rows.
 * ParseArguments walks the arguments once, sorting them into options and operands, and returns at
 * the first wrong form with problem set and whatever was gathered before it. Callers therefore
 * look at problem first and then ask Has or Value.
 */
#include "platform/command_options.h"

#include <algorithm>

namespace quill {

namespace {

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

bool ParsedArguments::Has(int key) const { return Value(key) != nullptr; }

const std::string* ParsedArguments::Value(int key) const {
  // Searches from the back, so a repeated option yields its last value.
  const auto found = std::find_if(options.rbegin(), options.rend(), [&](const GivenOption& o) { return o.key == key; });
  return found == options.rend() ? nullptr : &found->value;
}

ParsedArguments ParseArguments(std::span<const OptionRow> table, const std::vector<std::string>& args,
                               Operands operands) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "-" alone is an operand, as it is for most tools.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (operands == Operands::Refused) {
        parsed.problem = "unexpected argument " + Quoted(arg);
        return parsed;
      }
      parsed.operands.push_back(arg);
      continue;
    }
    // Only the first "--" gets here; a second one has already been taken as an operand above.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const bool isLong = arg[1] == '-';
    // Only long options split at "=", and at the first one: "--dir=a=b" gives the value "a=b".
    // "-d=DIR" stays whole and, not being two characters long, is unknown, as is a group such as
    // "-ab".
    const std::size_t equals = isLong ? arg.find('=') : std::string::npos;
    const std::string written = arg.substr(0, equals);
    const auto row = std::find_if(table.begin(), table.end(), [&](const OptionRow& r) {
      return isLong ? written.compare(2, std::string::npos, r.name) == 0
                    : r.letter != 0 && written.size() == 2 && written[1] == r.letter;
    });
    if (row == table.end()) {
      parsed.problem = "unknown option " + Quoted(written);
      return parsed;
    }
    GivenOption given{row->key, {}};
    if (equals != std::string::npos) {
      if (row->value.empty()) {
        parsed.problem = "option " + Quoted(written) + " takes no value";
        return parsed;
      }
      // "--dir=" is accepted and gives an empty value, which differs from a missing one.
      given.value = arg.substr(equals + 1);
    } else if (!row->value.empty()) {
      if (i + 1 >= args.size()) {
        parsed.problem = std::string(row->needsValue);
        return parsed;
      }
      // Takes the next argument whatever it looks like, even one that begins with "-", and moves i
      // past it so that it is not parsed again.
      given.value = args[++i];
    }
    parsed.options.push_back(std::move(given));
  }
  return parsed;
}

std::string OptionHelp(std::span<const OptionRow> table, std::span<const OperandHelp> operands) {
  std::vector<std::pair<std::string, std::string_view>> lines;
  for (const OperandHelp& operand : operands) lines.emplace_back("  " + std::string(operand.what), operand.help);
  for (const OptionRow& row : table) {
    std::string left = row.letter ? std::string("  -") + row.letter + ", --" : std::string("  --");
    left += row.name;
    if (!row.value.empty()) left += " " + std::string(row.value);
    lines.emplace_back(std::move(left), row.help);
  }
  std::size_t width = 0;
  // The 2 is the gap after the longest left part: if that is "  -h, --help", 12 characters, the
  // texts start at column 14.
  for (const auto& [left, help] : lines) width = std::max(width, left.size() + 2);
  std::string out;
  for (auto [left, help] : lines) {
    // Runs at least once, so a row without help text still gets its line. After the first pass
    // left is empty, and the resize turns it into pure indentation.
    do {
      const std::size_t end = help.find('\n');
      left.resize(width, ' ');
      out += left + std::string(help.substr(0, end)) + "\n";
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
      left.clear();
    } while (!help.empty());
  }
  return out;
}

std::string BadUsageText(std::string_view program, std::string_view problem) {
  return std::string(program) + ": " + std::string(problem) + "\nTry '" + std::string(program) + " --help'.\n";
}

}  // namespace quill
