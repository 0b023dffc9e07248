// The instruction table, the field operations, the canonical line form and
// the compilation of editor rows.
#include "engine/code_text.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/instruction_table.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/ole_date.h"
#include "support/scripted_interaction.h"

namespace quill {
namespace {

// Built with the count constructor because the literal "\0" would convert to an empty string.
// OpcodeName gives this one-byte string for a code that has no instruction.
const std::string kNul(1, '\0');
const std::string kIdeo = "\xE3\x80\x80";
// Fixed tail of the compile message. The trimmed row is put in front of it, so for an empty row
// the message is this text alone.
const std::string kRefusal =
    "\r\n\r\nこのコードが解析できません。修正してください。原因が不明な場合は作者に連絡を取ってください。";

// Runs the action and returns the kind of the QuillError it throws, or nullopt when it throws
// nothing, which compares unequal to every kind. Other exception types are not caught and fail the
// test.
template <typename F>
std::optional<ErrorKind> ErrorOf(F action) {
  try {
    action();
  } catch (const QuillError& e) {
    return e.kind();
  }
  return std::nullopt;
}

TEST(InstructionTableTest, OpcodesNamesAndFieldCounts) {
  struct Row {
    int opcode;
    const char* name;
    int minFields, maxFields;
  };
  const Row expected[] = {
      {1, "GetFile", 2, 2},      {2, "SelectFile", 2, 2},    {3, "RemoveFile", 2, 2},
      {4, "SelectDate", 2, 3},   {5, "RemoveDate", 2, 3},    {6, "SelectDateI", 2, 3},
      {7, "RemoveDateI", 2, 3},  {8, "SelectSize", 2, 3},    {9, "RemoveSize", 2, 3},
      {11, "ListClear", 1, 1},   {12, "ListCopy", 2, 2},     {13, "AndList", 3, 3},
      {14, "XorList", 3, 3},     {16, "AddLeft", 2, 2},      {17, "KillLeft", 2, 2},
      {18, "AddRight", 2, 2},    {19, "KillRight", 2, 2},    {20, "AddMainName", 2, 2},
      {21, "AddExeName", 2, 2},  {22, "KillMainName", 1, 1}, {23, "KillExeName", 1, 1},
      {24, "SelectList", 2, 2},  {25, "RemoveList", 2, 2},   {32, "Delete", 1, 1},
  };
  int assigned = 0;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int opcode = 0; opcode <= 255; ++opcode) {
    const InstructionInfo* info = FindInstruction(static_cast<std::uint8_t>(opcode));
    if (!info) {
      EXPECT_EQ(OpcodeName(static_cast<std::uint8_t>(opcode)), kNul) << opcode;
      continue;
    }
    ++assigned;
    // Name and code must lead back to each other, so two instructions can't share a name.
    EXPECT_EQ(OpcodeFromName(info->name), opcode) << info->name;
    EXPECT_EQ(OpcodeName(static_cast<std::uint8_t>(opcode)), info->name);
  }
  // The 24 rows above plus the comment marker, code 128. A newly assigned code has to be added to
  // the table above and counted here.
  EXPECT_EQ(assigned, 25);
  for (const Row& row : expected) {
    const InstructionInfo* info = FindInstruction(static_cast<std::uint8_t>(row.opcode));
    // ASSERT rather than EXPECT, since the lines below dereference the pointer.
    ASSERT_NE(info, nullptr) << row.name;
    EXPECT_EQ(info->name, row.name);
    EXPECT_EQ(info->minFields, row.minFields) << row.name;
    EXPECT_EQ(info->maxFields, row.maxFields) << row.name;
  }
  EXPECT_EQ(OpcodeName(kComment), "'");
}

// Lookup ignores case but needs the whole word: no trimming, no prefixes, no digits. The NUL word
// gives 10, the first gap after 1 to 9, and not 0, although 0 has no instruction either.
TEST(InstructionTableTest, OpcodeFromName) {
  struct Case {
    const char* name;
    std::string word;
    int opcode;
  } cases[] = {
      {"upper case", "SELECTDATEI", 6},
      {"trailing blank", "SelectDate ", -1},
      {"comment", "'", 128},
      {"empty", "", -1},
      {"number", "4", -1},
      {"NUL is the first unassigned code", kNul, 10},
      {"mixed case", "dElEtE", 32},
      {"prefix", "Select", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(OpcodeFromName(c.word), c.opcode) << c.name;
}

// The ideographic space counts only as its full three bytes E3 80 80. A trailing E3 80 stays, so
// trimming must not work byte by byte. Tabs and newlines are not blanks here.
TEST(CodeTextTest, TrimRemovesSpacesAndIdeographicSpacesOnly) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"spaces", "  a b  ", "a b"},
      {"ideographic", kIdeo + "a" + kIdeo + kIdeo, "a"},
      {"mixed", " " + kIdeo + " a " + kIdeo, "a"},
      {"tab and newline stay", "\ta\n", "\ta\n"},
      {"only blanks", kIdeo + "  ", ""},
      {"partial ideographic bytes stay", "a\xE3\x80", "a\xE3\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trim(c.in), c.out) << c.name;
}

// Quotes do not shield commas: a, "b,c" counts 2. The count has the range of a byte, so 255 commas
// are still counted and the 256th raises Overflow.
TEST(CodeTextTest, CountCommasOverflowsPast255) {
  EXPECT_EQ(CountCommas("a, \"b,c\""), 2);
  EXPECT_EQ(CountCommas(std::string(255, ',')), 255);
  EXPECT_EQ(ErrorOf([] { CountCommas(std::string(256, ',')); }), ErrorKind::Overflow);
}

// Fields are numbered from 1, and 0 is taken as 1. There is one field more than there are commas,
// so 1,,30 has three and asking for the fourth raises. Empty text still has one empty field.
// Quotes don't group: 1,"a,b" splits into 1, "a and b", the last two each keeping one quote mark.
TEST(CodeTextTest, ArgumentField) {
  struct Case {
    const char* name;
    std::string text;
    int n;
    std::string field;
  } cases[] = {
      {"quoted second", "1, \"*.tmp\"", 2, "\"*.tmp\""},
      {"empty middle", "1,,30", 2, ""},
      {"third", "1,,30", 3, "30"},
      {"zero means first", " 7 ,x", 0, "7"},
      {"comma inside quotes separates", "1,\"a,b\"", 3, "b\""},
      {"ideographic blanks trimmed", kIdeo + "5" + kIdeo + ",", 1, "5"},
      {"empty text", "", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ArgumentField(c.text, c.n), c.field) << c.name;
  EXPECT_EQ(ErrorOf([] { ArgumentField("1,,30", 4); }), ErrorKind::InvalidArgument);
  EXPECT_EQ(ErrorOf([] { ArgumentField("", 2); }), ErrorKind::InvalidArgument);
}

// Takes what stands between the first and the second quote mark and ignores everything else, so
// "a"b" gives a. Fewer than two marks is an invalid argument, while two adjacent marks are a valid
// empty text.
TEST(CodeTextTest, QuotedText) {
  struct Case {
    const char* name;
    std::string field;
    std::optional<std::string> text;  // nullopt: invalid argument
  } cases[] = {
      {"plain", "\"*.tmp\"", "*.tmp"},
      {"outside ignored", "x\"a b\"y", "a b"},
      {"adjacent quotes", "\"\"", ""},
      {"third quote ignored", "\"a\"b\"", "a"},
      {"no quote", "*.tmp", std::nullopt},
      {"one quote", "\"*.tmp", std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.text) {
      EXPECT_EQ(QuotedText(c.field), *c.text) << c.name;
    } else {
      EXPECT_EQ(ErrorOf([&] { QuotedText(c.field); }), ErrorKind::InvalidArgument) << c.name;
    }
  }
}

TEST(CodeTextTest, ReadNumber) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"integer", "30", 30},
      {"plus sign", "+7", 7},
      {"minus sign", "-3", -3},
      {"leading zeros", "007", 7},
      {"half to even down", "2.5", 2},
      {"half to even up", "3.5", 4},
      {"negative half", "-2.5", -2},
      {"just above half", "2.5000000000000000001", 3},
      {"below half", "1.49999", 1},
      {"bare fraction", ".5", 0},
      {"trailing point", "1.", 1},
      {"largest", "2147483647", 2147483647},
      {"smallest", "-2147483648", INT32_MIN},
      {"smallest by rounding", "-2147483648.5", INT32_MIN},
      {"empty", "", std::nullopt},
      {"text", "abc", std::nullopt},
      {"point alone", ".", std::nullopt},
      {"sign alone", "-", std::nullopt},
      {"exponent", "1e3", std::nullopt},
      {"two points", "1.2.3", std::nullopt},
      {"inner blank", "1 2", std::nullopt},
      {"hex", "0x10", std::nullopt},
      {"long non-number", std::string(100, '9') + "x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << c.name;
  // The range is checked after rounding: 2147483647.5 goes to the even 2147483648 and overflows,
  // whereas -2147483648.5 goes to -2147483648 and still fits.
  for (const std::string& big :
       std::vector<std::string>{"2147483648", "-2147483649", "2147483647.5", std::string(40, '9')})
    EXPECT_EQ(ErrorOf([&] { ReadNumber(big); }), ErrorKind::Overflow) << big;
}

// The line is trimmed, then split at its first blank into word and arguments. A known word takes
// the table's spelling; another gets a capital first letter and small ASCII letters after it, so
// GETFIL x becomes Getfil x. Without a blank the word keeps its case. Arguments are cut at each
// comma, even inside quotes, trimmed and joined with a comma and a space. The end is trimmed as
// well, hence ListClear 1, without a trailing space. Comment text is trimmed but never split.
TEST(CodeTextTest, FormatCodeLine) {
  struct Case {
    const char* name;
    std::string line, canonical;
  } cases[] = {
      {"loose spacing", "  getfile   1 ,\"*.bak\"  ", "GetFile 1, \"*.bak\""},
      {"comma in quotes splits", "GetFile 1, \"a,b\"", "GetFile 1, \"a, b\""},
      {"select date", "selectdate   1,30", "SelectDate 1, 30"},
      {"empty field kept", "SelectDate 2, , 30", "SelectDate 2, , 30"},
      {"comment", "'comment", "' comment"},
      {"comment trimmed not split", "'  note,a  ", "' note,a"},
      {"bare comment", "'", "'"},
      {"no blank keeps case", "listclear", "listclear"},
      {"no blank splits fields", "a,b", "a, b"},
      {"instruction", "listclear 1", "ListClear 1"},
      {"trailing comma", "ListClear 1,", "ListClear 1,"},
      {"misspelt word", "GETFIL x", "Getfil x"},
      {"number word", "4 1,30", "4 1, 30"},
      {"ideographic blank splits", "delete" + kIdeo + "1", "Delete 1"},
      {"empty", "", ""},
      {"only blanks", "  " + kIdeo, ""},
      {"word only with blank", "delete ", "delete"},
      {"non-ASCII word", "\xC3\xA4ND 1", "\xC3\xA4nd 1"},
      {"control characters kept", "Delete\t1 \x01,\x7f", "Delete\t1 \x01, \x7f"},
      {"invalid UTF-8 kept", "delete \xff\xfe,\xc3", "Delete \xff\xfe, \xc3"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatCodeLine(c.line), c.canonical) << c.name;
}

TEST(CodeTextTest, FormatCodeLineNeverRefuses) {
  // Past 255 commas the fields cannot be counted: the argument text stays as trimmed.
  const std::string many = "1" + std::string(300, ',') + " ";
  // The word is still put into canonical form, although 300 commas are more than CountCommas can
  // count.
  EXPECT_EQ(FormatCodeLine("delete " + many), "Delete 1" + std::string(300, ','));
  const std::string longLine = "getfile 1, \"" + std::string(1 << 20, 'x') + "\"";
  // The word getfile has 7 letters, and everything after it is already canonical, so only the word
  // may change.
  EXPECT_EQ(FormatCodeLine(longLine), "GetFile" + longLine.substr(7));

  // The fixed seed makes every run draw the same 2000 lines, so a failure can be repeated.
  std::mt19937 random(20261220);
  for (int i = 0; i < 2000; ++i) {
    std::string line(random() % 64, '\0');
    // The literal holds 12 characters, and index 12 is its terminating NUL, so NUL bytes are drawn
    // too. E3 and 80 are drawn singly, which gives both broken and whole ideographic spaces. Keep
    // the 13 in step with the literal.
    for (char& c : line) c = "  ,,\"'aZ\xE3\x80\xff\x01"[random() % 13];
    EXPECT_NO_THROW(FormatCodeLine(line));
  }
}

// The clock is installed globally but owned by the fixture, so TearDown has to detach it before
// the members are destroyed.
class CompileProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { SetClock(&clock_); }
  void TearDown() override { SetClock(nullptr); }
  ManualClock clock_{1'800'000'000};
  testing::ScriptedInteraction ui_;
};

TEST_F(CompileProgramTest, RowsBecomeSlots) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    std::vector<std::uint8_t> opcodes;
    std::vector<std::string> arguments;
    // At most one message per program, because the first refused row ends the compilation. The
    // slots of that row and of the later ones exist but stay 0 and empty.
    std::vector<std::string> messages;
  } cases[] = {
      {"two instructions", {"GetFile 1, \"*.tmp\"", "Delete 1"}, {0, 1, 32}, {"", "1, \"*.tmp\"", "1"}, {}},
      {"opcode as number", {"32 1"}, {0, 32}, {"", "1"}, {}},
      {"signed number", {"+4 1, 30"}, {0, 4}, {"", "1, 30"}, {}},
      {"unassigned number", {"10 1"}, {0, 10}, {"", "1"}, {}},
      {"comment", {"' text"}, {0, 128}, {"", "text"}, {}},
      {"word alone", {"Delete"}, {0, 32}, {"", ""}, {}},
      {"arguments kept as they stand", {"  delete   1 ,x  "}, {0, 32}, {"", "1 ,x"}, {}},
      {"ideographic blank", {"Delete" + kIdeo + "1"}, {0, 32}, {"", "1"}, {}},
      {"misspelt row stops", {"GetFile 1, \"*.tmp\"", " Delet 1 ", "Delete 1"}, {0, 1, 0, 0},
       {"", "1, \"*.tmp\"", "", ""}, {"Delet 1" + kRefusal}},
      {"negative number", {"-1 x"}, {0, 0}, {"", ""}, {"-1 x" + kRefusal}},
      {"number above 255", {"256 x", "Delete 1"}, {0, 0, 0}, {"", "", ""}, {"256 x" + kRefusal}},
      {"number beyond 32 bits", {"99999999999 x"}, {0, 0}, {"", ""}, {"99999999999 x" + kRefusal}},
      {"fraction is no opcode", {"4.0 1"}, {0, 0}, {"", ""}, {"4.0 1" + kRefusal}},
      {"empty row", {""}, {0, 0}, {"", ""}, {kRefusal}},
  };
  for (const Case& c : cases) {
    // The fixture is shared by all cases, so messages of the previous case would otherwise be
    // counted again.
    ui_.Clear();
    const FolderCode r = CompileProgram("/tmp/x", kTrue, kFalse, kTrue, kFalse, c.rows, ui_);
    EXPECT_EQ(r.opcodes, c.opcodes) << c.name;
    EXPECT_EQ(r.arguments, c.arguments) << c.name;
    EXPECT_EQ(ui_.texts(), c.messages) << c.name;
  }
}

TEST_F(CompileProgramTest, StoredRowsCompileBackToTheSameEffect) {
  // The editor turns slots into rows with FormatCodeLine(OpcodeName + " " + argument).
  const std::vector<std::uint8_t> opcodes{0, 1, 15, 200, 128, 32};
  const std::vector<std::string> arguments{"", "1, \"*.tmp\"", "1", "x, y", "note", "1"};
  std::vector<std::string> rows;
  // Starts at 1 because slot 0 has no row of its own.
  for (std::size_t k = 1; k < opcodes.size(); ++k)
    rows.push_back(FormatCodeLine(OpcodeName(opcodes[k]) + " " + arguments[k]));
  const FolderCode r = CompileProgram("/t", kFalse, kFalse, kFalse, kFalse, rows, ui_);
  EXPECT_TRUE(ui_.texts().empty());
  // Codes 15 and 200 both turn into the NUL word, which reads back as 10.
  EXPECT_EQ(r.opcodes, (std::vector<std::uint8_t>{0, 1, 10, 10, 128, 32}));  // unassigned stays unassigned
  // This holds because the sample arguments are already in canonical form; FormatCodeLine would
  // respace others, such as x,y.
  EXPECT_EQ(r.arguments, arguments);
}

// Exactly one trailing slash is removed, so two leave one and the root becomes empty. Missing rows
// and an empty row list both yield slot 0 alone.
TEST_F(CompileProgramTest, RecordFields) {
  struct Case {
    const char* name;
    std::string folder, path;
  } cases[] = {
      {"plain", "/home/u/tmp", "/home/u/tmp"},
      {"one slash dropped", "/home/u/tmp//", "/home/u/tmp/"},
      {"root becomes empty", "/", ""},
  };
  for (const Case& c : cases) {
    const FolderCode r = CompileProgram(c.folder, kFalse, kTrue, kFalse, kTrue, std::nullopt, ui_);
    EXPECT_EQ(r.path, c.path) << c.name;
    EXPECT_EQ(r.opcodes, std::vector<std::uint8_t>{0}) << c.name;
    EXPECT_EQ(r.arguments, std::vector<std::string>{""}) << c.name;
  }
  const FolderCode r = CompileProgram("/a", kFalse, kTrue, kFalse, kTrue, std::vector<std::string>{}, ui_);
  // Flags are stored as 0 and -1. The alternating values show up a swap of neighbouring
  // parameters.
  EXPECT_EQ((std::vector<int>{r.subfolderFiles, r.deleteSubfolders, r.ignoreUserProtection,
                              r.ignoreSystemProtection}),
            (std::vector<int>{0, -1, 0, -1}));
  // The time stamp comes from the installed clock, which makes an exact comparison possible.
  EXPECT_EQ(r.updated, OleDateFromTime(1'800'000'000));
  EXPECT_EQ(r.opcodes.size(), 1u);
  EXPECT_TRUE(ui_.texts().empty());
}

}  // namespace
}  // namespace quill
