/*
 * Pins down how a folder text such as "*.tmp"+"*.bak"; becomes a sequence of instruction slots. A
 * table of texts is compiled, turned into readable lines through the instruction table and
 * compared in full, so the order of slots counts as much as their content. A second test feeds the
 * compiler every text of up to five steering characters and checks only that it returns with a
 * bounded number of slots. In the expected lines list 1 gathers the result and list 2 holds a term
 * while its conditions are applied.
 */
#include "settings/folder_text_compiler.h"

#include <gtest/gtest.h>

#include "engine/instruction_table.h"

namespace quill {
namespace {

// "GetFile 1,"*.tmp"", or "0 2,5" for a slot without an instruction.
std::vector<std::string> Lines(const std::vector<CompiledSlot>& slots) {
  std::vector<std::string> out;
  for (const auto& slot : slots) {
    // An opcode the instruction table does not know gives null; its number is printed instead,
    // which is how the slot left by an unknown keyword shows up as "0 2,5".
    const InstructionInfo* info = FindInstruction(slot.opcode);
    out.push_back((info ? std::string(info->name) : std::to_string(slot.opcode)) + " " + slot.argument);
  }
  return out;
}

TEST(CompileFolderText, CompilesTermsConditionsAndOddTexts) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
  };
  // A plain term goes straight to list 1. A term with a condition is first collected in a cleared
  // list 2, filtered there, then merged by ListCopy 1,2 or taken away by RemoveList 1,2. The
  // comparison decides the argument's place: date>30 gives "2,30", while size<100 leaves the
  // middle field empty and gives "2,,100". Delete 1 appears only when the parse reaches a ';'.
  const Row rows[] = {
      {"sum and difference", R"("*.tmp"+"*.bak"-"keep.bak";)",
       {R"(GetFile 1,"*.tmp")", R"(GetFile 1,"*.bak")", R"(RemoveFile 1,"keep.bak")", "Delete 1"}},
      {"age condition", R"("*.*":date>30:;)",
       {"ListClear 2", R"(GetFile 2,"*.*")", "SelectDate 2,30", "ListCopy 1,2", "Delete 1"}},
      {"size condition on a taken-away term", R"("*.*"-"*.log":size<100:;)",
       {R"(GetFile 1,"*.*")", "ListClear 2", R"(GetFile 2,"*.log")", "SelectSize 2,,100", "RemoveList 1,2",
        "Delete 1"}},
      {"keyword in capitals", R"("*.*":DATE<7:;)",
       {"ListClear 2", R"(GetFile 2,"*.*")", "SelectDate 2,,7", "ListCopy 1,2", "Delete 1"}},
      {"no semicolon deletes nothing", R"("*.tmp")", {R"(GetFile 1,"*.tmp")"}},
      {"trailing sign", R"("a"+)", {R"(GetFile 1,"a")", R"(GetFile 1,")"}},
      {"unknown keyword leaves an empty slot", R"("*.*":abcd>5:;)",
       {"ListClear 2", R"(GetFile 2,"*.*")", "0 2,5", "ListCopy 1,2", "Delete 1"}},
      {"unknown comparison keeps the argument empty", R"("*.*":size=5:;)",
       {"ListClear 2", R"(GetFile 2,"*.*")", "SelectSize ", "ListCopy 1,2", "Delete 1"}},
      {"condition chain, one slot each", R"("*.*":date>30:size>100:;)",
       {"ListClear 2", R"(GetFile 2,"*.*")", "SelectDate 2,30", "SelectSize 2,100", "ListCopy 1,2", "Delete 1"}},
      {"chain then another term", R"("*.log":date>7:SIZE<10:+"*.tmp";)",
       {"ListClear 2", R"(GetFile 2,"*.log")", "SelectDate 2,7", "SelectSize 2,,10", "ListCopy 1,2",
        R"(GetFile 1,"*.tmp")", "Delete 1"}},
      {"condition closed, then the text ends", R"("*.*":date>30:)",
       {"ListClear 2", R"(GetFile 2,"*.*")", "SelectDate 2,30", "ListCopy 1,2"}},
      {"number not closed before the end: the condition still applies", R"("*.*":date>30)",
       {"ListClear 2", R"(GetFile 2,"*.*")", "SelectDate 2,30", "ListCopy 1,2"}},
      {"number not closed before ';': the condition still applies", R"("*.*":date>30;)",
       {"ListClear 2", R"(GetFile 2,"*.*")", "SelectDate 2,30", "ListCopy 1,2", "Delete 1"}},
      {"taken-away term with an unclosed condition", R"("*.*"-"*.log":size<100;)",
       {R"(GetFile 1,"*.*")", "ListClear 2", R"(GetFile 2,"*.log")", "SelectSize 2,,100", "RemoveList 1,2",
        "Delete 1"}},
      {"second condition of a chain not closed", R"("*.*":date>30:size>1;)",
       {"ListClear 2", R"(GetFile 2,"*.*")", "SelectDate 2,30", "SelectSize 2,1", "ListCopy 1,2", "Delete 1"}},
      {"colon alone", R"("a":)", {"ListClear 2", R"(GetFile 2,"a")", "ListCopy 1,2"}},
      {"whatever follows ';' is ignored", R"("a";+"b";)", {R"(GetFile 1,"a")", "Delete 1"}},
      {"stray character skips the next one", R"("a"x+"b";)", {R"(GetFile 1,"a")"}},
      {"missing closing quote", R"("abc)", {R"(GetFile 1,")"}},
      {"empty text", "", {R"(GetFile 1,")"}},
      {"multibyte pattern", R"("一時*.tmp"+"ｘ";)", {R"(GetFile 1,"一時*.tmp")", R"(GetFile 1,"ｘ")", "Delete 1"}},
      {"a stray character is skipped whole", R"("a"é+"b";)", {R"(GetFile 1,"a")"}},
  };
  for (const auto& row : rows) EXPECT_EQ(Lines(CompileFolderText(row.text)), row.expected) << row.name;
}

// Every short text over the characters that steer the parse finishes and
// stays within its input, whatever order they come in.
TEST(CompileFolderText, EndsForEveryShortText) {
  // Nine characters and a depth of five make 1+9+81+729+6561+59049 = 66430 texts, so another
  // character or level multiplies the running time.
  const std::string alphabet = "\":;+-d><1";
  std::string text;
  std::size_t total = 0;
  // The lambda receives itself as an argument because it has no name to call itself by. The
  // explicit void return type lets it recurse and suits ASSERT_LE, which leaves the function by a
  // plain return.
  auto visit = [&](auto&& self, std::size_t depth) -> void {
    const auto slots = CompileFolderText(text);
    total += slots.size();
    // The +1 is for the empty text, which still yields one slot. A failure ends only this branch;
    // the callers go on with their next character.
    ASSERT_LE(slots.size(), 4 * text.size() + 1) << text;
    if (depth == 0) return;
    for (char c : alphabet) {
      text.push_back(c);
      self(self, depth - 1);
      // The one string is shared by all levels, so each must remove the character it added before
      // trying the next.
      text.pop_back();
    }
  };
  visit(visit, 5);
  EXPECT_GT(total, 0u);
}

}  // namespace
}  // namespace quill
