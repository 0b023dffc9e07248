// The language guides (docs/LANGUAGE.md and docs/LANGUAGE.ja.md) are read as
// users read them: every code block must be valid, canonical code, every
// instruction must be described, and the two guides must hold the same
// sections and the same code. What the recipes and statements promise about a
// run is checked against the folder stage (tests/run/language_guide_run_test.cpp).
#include <gtest/gtest.h>

#include <sstream>

#include "engine/code_text.h"
#include "engine/instruction_table.h"
#include "support/language_guide.h"
#include "support/scripted_interaction.h"

namespace quill::testing {
namespace {

class EachGuide : public ::testing::TestWithParam<Guide> {};

TEST_P(EachGuide, EveryCodeBlockIsCanonicalCodeThatCompiles) {
  const auto blocks = CodeBlocks(GuideText(GetParam()));
  ASSERT_GE(blocks.size(), 11u) << GetParam().path;
  for (const auto& block : blocks) {
    ASSERT_FALSE(block.lines.empty());
    for (const auto& line : block.lines) EXPECT_EQ(FormatCodeLine(line), line) << "in " << block.recipe;
    ScriptedInteraction ui;
    const FolderCode code = CompileProgram("/x", kFalse, kFalse, kFalse, kFalse, block.lines, ui);
    EXPECT_TRUE(ui.shown().empty()) << "a line is refused in " << block.recipe;
    EXPECT_EQ(code.opcodes.size(), block.lines.size() + 1);
  }
}

TEST_P(EachGuide, DescribesEveryInstructionWithAnExampleThatIsCanonical) {
  const std::string text = GuideText(GetParam());
  for (int opcode = 1; opcode < 256; ++opcode) {
    const std::string name = OpcodeName(static_cast<std::uint8_t>(opcode));
    if (name == std::string(1, '\0') || name == "'") continue;
    const std::string row = "| `" + name + "` | `" + name + " ";
    const auto at = text.find(row);
    ASSERT_NE(at, std::string::npos) << name << " has no row in " << GetParam().path;
    // The example is the first backticked text of the row's last cell.
    const std::string rowText = text.substr(at, text.find('\n', at) - at);
    const std::string cell = rowText.substr(rowText.rfind(" | ", rowText.size() - 2) + 3);
    const auto open = cell.find('`');
    ASSERT_NE(open, std::string::npos) << name << " has no example";
    const std::string line = cell.substr(open + 1, cell.find('`', open + 1) - open - 1);
    EXPECT_EQ(line.rfind(name + " ", 0), 0u) << name << ": " << line;
    EXPECT_EQ(FormatCodeLine(line), line) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Guides, EachGuide, ::testing::ValuesIn(Guides()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageGuides, ALineWrittenByItsNumberRunsAsTheNamedInstruction) {
  EXPECT_TRUE(States(GuideText(Guides()[0]), "`4 1, 30` runs as `SelectDate 1, 30`, and the editor shows it with its number."));
  EXPECT_TRUE(States(GuideText(Guides()[1]), "`4 1, 30` は `SelectDate 1, 30` として実行され、エディタは番号のまま表示します。"));
  EXPECT_EQ(FormatCodeLine("4 1,30"), "4 1, 30");
  ScriptedInteraction ui;
  const FolderCode code = CompileProgram("/x", kFalse, kFalse, kFalse, kFalse, {{"4 1, 30"}}, ui);
  EXPECT_EQ(code.opcodes, (std::vector<std::uint8_t>{0, kSelectDate}));
  EXPECT_EQ(code.arguments.back(), "1, 30");
}

// The level of each heading, in order ("##", "###", ...).
std::vector<std::string> HeadingLevels(const std::string& text) {
  std::vector<std::string> levels;
  std::istringstream in(text);
  bool inCode = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) inCode = !inCode;
    if (!inCode && line.rfind('#', 0) == 0) levels.push_back(line.substr(0, line.find(' ')));
  }
  return levels;
}

// A block's instructions: its comments are prose, written in the guide's language.
std::vector<std::string> Instructions(const CodeBlock& block) {
  std::vector<std::string> lines;
  for (const auto& line : block.lines)
    if (line.rfind('\'', 0) != 0) lines.push_back(line);
  return lines;
}

TEST(LanguageGuides, HoldTheSameSectionsAndTheSameCode) {
  const std::string english = GuideText(Guides()[0]);
  const std::string japanese = GuideText(Guides()[1]);
  EXPECT_EQ(HeadingLevels(japanese), HeadingLevels(english));
  const auto ours = CodeBlocks(english);
  const auto theirs = CodeBlocks(japanese);
  ASSERT_EQ(theirs.size(), ours.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(theirs[i].recipe, ours[i].recipe) << "block " << i;
    EXPECT_EQ(Instructions(theirs[i]), Instructions(ours[i])) << "block " << i << " " << ours[i].recipe;
  }
}

}  // namespace
}  // namespace quill::testing
