// The frame of ExecuteInstruction (cells, field counts, unassigned opcodes)
// and RunProgram over a folder and its subfolders.
#include <array>
#include <optional>

#include "engine/instruction_table.h"
#include "interp_fixture.h"
#include "platform/errors.h"
#include "support/fault_injection.h"
#include "support/named_row.h"

namespace quill::testing {
namespace {

using Lists = std::array<Entries, 5>;
// One distinct entry per list, so a test that compares all five shows which list was cleared, and
// also whether a neighbour was touched by mistake.
const Lists kStart = {Entries{"e1"}, Entries{"e2"}, Entries{"e3"}, Entries{"e4"}, Entries{"e5"}};

// Takes the list number as the instructions write it, 1 to 5; anything else would index outside
// the array.
Lists Cleared(int list) {
  Lists l = kStart;
  l[static_cast<std::size_t>(list - 1)].clear();
  return l;
}

struct FrameCase : quilltest::NamedRow {
  std::uint8_t opcode;
  std::string arguments;
  Lists expected;
  // Left empty, the row demands that the line runs without raising anything, which is how ignored
  // lines are told apart from refused ones.
  std::optional<ErrorKind> error = std::nullopt;
};

class Frame : public InterpreterFixture, public ::testing::WithParamInterface<FrameCase> {};

// The lists are compared even after an expected error, so a line that raises must do so before it
// changes anything. The failure message adds 1 to the index to give the list's number.
TEST_P(Frame, SplitsCellsBeforeAnyListIsTouched) {
  const auto& c = GetParam();
  for (std::size_t i = 0; i < lists.size(); ++i) Fill(lists[i], kStart[i]);
  RunExpecting(c.opcode, c.arguments, c.error);
  for (std::size_t i = 0; i < lists.size(); ++i) EXPECT_EQ(EntriesOf(lists[i]), c.expected[i]) << i + 1;
}

// List numbers round half to even: 2.5 clears list 2 and 3.5 clears list 4. A result below 1
// raises OutOfRange, while 5.6 becomes 6 and is ignored, as is text that is no number. The field
// count applies to comments and unassigned opcodes too. Fields are converted from the left, so a
// too large number in field one raises Overflow before the eleventh field is noticed, but one in
// field eleven is never converted and OutOfRange wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, Frame,
    ::testing::Values(
        FrameCase{"Blanks", kListClear, "  3  ", Cleared(3)},
        FrameCase{"RoundsDown", kListClear, "1.4", Cleared(1)},
        FrameCase{"RoundsHalfToEven", kListClear, "2.5", Cleared(2)},
        FrameCase{"RoundsHalfUpToEven", kListClear, "3.5", Cleared(4)},
        FrameCase{"RoundsToZero", kListClear, "0.4", kStart, ErrorKind::OutOfRange},
        FrameCase{"AboveFive", kListClear, "5.6", kStart},
        FrameCase{"NotANumber", kListClear, "1a", kStart},
        FrameCase{"EmptyArgument", kListClear, "", kStart},
        FrameCase{"NumberOverflow", kListClear, "2147483648", kStart, ErrorKind::Overflow},
        FrameCase{"NegativeEdge", kListClear, "-2147483648", kStart, ErrorKind::OutOfRange},
        FrameCase{"TenFieldsFit", kComment, "a,b,c,d,e,f,g,h,i,j", kStart},
        FrameCase{"CommentOfElevenFields", kComment, "a,b,c,d,e,f,g,h,i,j,k", kStart, ErrorKind::OutOfRange},
        FrameCase{"UnassignedOfElevenFields", 10, "1,,,,,,,,,,", kStart, ErrorKind::OutOfRange},
        FrameCase{"ElevenFieldsBeforeNumbers", kListClear, "1,,,,,,,,,,99999999999", kStart,
                  ErrorKind::OutOfRange},
        FrameCase{"OverflowAmongTheFirstTenFieldsOfEleven", kListClear, "99999999999,,,,,,,,,,1", kStart,
                  ErrorKind::Overflow},
        FrameCase{"Over255Commas", kComment, std::string(256, ','), kStart, ErrorKind::Overflow},
        FrameCase{"CommentIgnored", kComment, "ListClear 1", kStart},
        FrameCase{"UnassignedIgnored", 10, "1", kStart},
        FrameCase{"OpcodeZeroIgnored", 0, "1", kStart},
        FrameCase{"UnassignedHigh", 200, "1", kStart}),
    quilltest::RowName());

// Builds the record directly instead of compiling text, so a test can include an opcode that has
// no name, or arguments in a form that fails at run time.
FolderCode Program(std::initializer_list<std::pair<std::uint8_t, std::string>> lines, bool subfolderFiles = false,
                   bool deleteSubfolders = false) {
  FolderCode record;
  // The folder to work in is passed to RunProgram separately; the results below come from that
  // argument and not from this field.
  record.path = "unused";
  record.subfolderFiles = subfolderFiles ? kTrue : kFalse;
  record.deleteSubfolders = deleteSubfolders ? kTrue : kFalse;
  // The two vectors run in parallel: opcodes[i] belongs to arguments[i], so both must grow
  // together.
  for (const auto& [opcode, arguments] : lines) {
    record.opcodes.push_back(opcode);
    record.arguments.push_back(arguments);
  }
  return record;
}

// Copies each text as it arrives, so a test can check both the wording and how far a run got.
class RecordingProgress : public ProgressDisplay {
 public:
  void ShowProgress(const std::string& text) override { shown.push_back(text); }
  Entries shown;
};

struct TreeCase : quilltest::NamedRow {
  bool subfolderFiles;
  bool deleteSubfolders;
  Entries expected;  // relative to the folder
  int reads;         // directory reads: one per folder, shared by the walk and every GetFile
};

// The folder holds f.tmp and the subfolders A (with A/B) and C, each with one .tmp file.
class Tree : public InterpreterFixture, public ::testing::WithParamInterface<TreeCase> {
 protected:
  void SetUp() override {
    WriteFile(folder / "f.tmp", "");
    WriteFile(folder / "A/a.tmp", "");
    WriteFile(folder / "A/B/b.tmp", "");
    WriteFile(folder / "C/c.tmp", "");
    WriteFile(folder / "C/skip.txt", "");
  }
};

// Both GetFile lines and the subfolder walk need a folder's contents, yet each folder may be read
// only once. List 2 collects C/skip.txt but is never passed to Delete, so that file must not
// appear in the result.
TEST_P(Tree, ResultFollowsTheSubfolderOptions) {
  const auto& c = GetParam();
  const FolderCode record = Program({{kGetFile, "1, \"*.tmp\""}, {kGetFile, "2, \"*.txt\""}, {kDelete, "1"}},
                                    c.subfolderFiles, c.deleteSubfolders);
  // The old entry must be gone afterwards: a run starts with an empty result instead of adding to
  // the last one.
  Fill(result, {"stale"});
  FaultInjectingFileSystem counting;
  {
    // The counting file system is in place only inside this block, so the directory reads counted
    // are those of the run itself.
    ScopedFileSystem scoped(counting);
    RunProgram(record, lists, result, folder.path(), nullptr, env);
  }
  Entries expected;
  for (const auto& e : c.expected) expected.push_back(folder / e);
  EXPECT_EQ(EntriesOf(result), expected);
  EXPECT_EQ(counting.Count(FsCall::FdOpenDir), c.reads);
}

// The order is part of the contract. The top folder comes first, then the subfolders from the
// deepest up, and a subfolder follows its own files. With both options A/B/b.tmp precedes A/B,
// which precedes A/a.tmp and then A, so a directory is listed after what has to leave it. Four
// reads are the top folder, A, A/B and C; without a subfolder option only the top folder is read.
INSTANTIATE_TEST_SUITE_P(
    Options, Tree,
    ::testing::Values(
        TreeCase{"FolderOnly", false, false, {"f.tmp"}, 1},
        TreeCase{"SubfolderFiles", true, false, {"f.tmp", "A/B/b.tmp", "A/a.tmp", "C/c.tmp"}, 4},
        TreeCase{"DeleteSubfolders", false, true, {"f.tmp", "A/B", "A", "C"}, 4},
        TreeCase{"Both", true, true, {"f.tmp", "A/B/b.tmp", "A/B", "A/a.tmp", "A", "C/c.tmp", "C"}, 4}),
    quilltest::RowName());

TEST_F(InterpreterFixture, EveryFolderStartsWithEmptyWorkingLists) {
  WriteFile(folder / "f.tmp", "");
  WriteFile(folder / "A/a.tmp", "");
  // Covers lists filled before the run; list 1 covers the carry-over of f.tmp from the top folder
  // into A.
  Fill(List(5), {"left over"});
  // Delete comes first: anything it sees was left by the folder before.
  const FolderCode record = Program({{kDelete, "1"}, {kDelete, "5"}, {kGetFile, "1, \"*.tmp\""}}, true, false);
  RunProgram(record, lists, result, folder.path(), nullptr, env);
  EXPECT_EQ(result.Count(), 0u);
  EXPECT_EQ(EntriesOf(List(1)), (Entries{"a.tmp"}));  // the last folder's lists stay as they are
}

TEST_F(InterpreterFixture, ProgressShowsEachLineBeforeItRuns) {
  RecordingProgress progress;
  const FolderCode record = Program({{kGetFile, "1, \"*.tmp\""}, {kComment, "note"}, {10, "x"}});
  RunProgram(record, lists, result, folder.path(), &progress, env);
  // Opcode 10 has no name, so its line shows a single NUL character in that place. It is still
  // shown, although it does nothing.
  EXPECT_EQ(progress.shown, (Entries{"GetFile 1, \"*.tmp\"", "' note", std::string(1, '\0') + " x"}));
}

TEST_F(InterpreterFixture, AnErrorEndsTheRunAndKeepsWhatWasCollected) {
  WriteFile(folder / "f.tmp", "");
  WriteFile(folder / "A/a.tmp", "");
  RecordingProgress progress;
  // The third line fails because its pattern has no quotes. By then f.tmp has been collected by
  // the second line.
  const FolderCode record = Program(
      {{kGetFile, "1, \"*.tmp\""}, {kDelete, "1"}, {kGetFile, "1, *.tmp"}, {kDelete, "1"}}, true, true);
  try {
    RunProgram(record, lists, result, folder.path(), &progress, env);
    FAIL() << "no error";
  } catch (const QuillError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::InvalidArgument);
  }
  EXPECT_EQ(EntriesOf(result), (Entries{folder / "f.tmp"}));
  // Three lines shown means the failing line was announced, the fourth was not reached, and
  // subfolder A was never started.
  EXPECT_EQ(progress.shown.size(), 3u);
}

// A folder that does not exist raises no error here, even with both subfolder options on; it
// simply yields nothing.
TEST_F(InterpreterFixture, MissingFolderFindsNothing) {
  const FolderCode record = Program({{kGetFile, "1, \"*\""}, {kDelete, "1"}}, true, true);
  RunProgram(record, lists, result, folder / "missing", nullptr, env);
  EXPECT_EQ(result.Count(), 0u);
}

}  // namespace
}  // namespace quill::testing
