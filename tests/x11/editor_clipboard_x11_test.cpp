// The editor's clipboard on a real X server, against another program's
// clipboard (xclip), in both languages: Linux text pasted with Paste becomes
// one row a line, and Copy gives rows that end with a line feed.
#include <unistd.h>

#include "editor_on_x.h"
#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "platform/clock.h"
#include "support/named_row.h"

namespace quill::testing {
namespace {

using namespace std::chrono_literals;

struct LanguageRow : quilltest::NamedRow {
  const char* lang;  // QUILLSWEEP_LANG
};

class ClipboardOnX : public EditorOnX, public ::testing::WithParamInterface<LanguageRow> {
 protected:
  static constexpr char kXclip[] = "/usr/bin/xclip";
  // A point of a folder-page control in window pixels (96 dpi): its place in twips within the page, moved by
  // the page's own place (120, 480) and by (dx, dy) twips into the control.
  static std::string X(int twips) { return std::to_string((120 + twips) / 15); }
  static std::string Y(int twips) { return std::to_string((480 + twips) / 15); }

  void Click(const std::string& window, int x, int y) {
    const Ran clicked =
        RunProgram({"/usr/bin/xdotool", "mousemove", "--window", window, X(x), Y(y), "click", "1"}, env, scratch, 10);
    ASSERT_EQ(clicked.status, 0) << clicked.err;
    std::this_thread::sleep_for(300ms);
  }
  std::string EditorWindow() {
    const Ran found = RunProgram({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", kEditor}, env, scratch, 10);
    return found.out.substr(0, found.out.find('\n'));
  }
  // The folder's program as Code.lst holds it, "GetFile 1, ..." a row.
  std::vector<std::string> StoredRows(const std::string& folder) {
    const FolderCode code = ReadFolderCode(programDir, folder);
    std::vector<std::string> rows;
    for (std::size_t slot = 1; slot < code.opcodes.size(); ++slot)
      rows.push_back(OpcodeName(code.opcodes[slot]) + " " + code.arguments[slot]);
    return rows;
  }
};

TEST_P(ClipboardOnX, LinuxTextPastesAsRowsAndCopiesBackWithLineFeeds) {
  if (!IsExecutable(kXclip)) GTEST_SKIP() << kXclip << " is missing (Debian package xclip)";
  const std::string folder = temp / "folder";
  MakeDirs(folder);
  FolderCode record;
  record.path = folder;
  record.updated = NowOleDate();
  AppendFolderCode(programDir, record);
  env["QUILLSWEEP_LANG"] = GetParam().lang;
  env["QT_FONT_DPI"] = "96";

  // Another program owns the clipboard, as a text editor would.
  const std::string recipe = "GetFile 1, \"*.tmp\"\nSelectDate 1, 30\nDelete 1\n";
  WriteFile(scratch + "/recipe.txt", recipe);
  Child owner({kXclip, "-selection", "clipboard", "-quiet", "-i", scratch + "/recipe.txt"}, env, scratch);
  auto editor = Editor();
  ASSERT_EQ(Windows(kEditor), 1) << "the editor did not appear";
  const std::string window = EditorWindow();
  std::this_thread::sleep_for(500ms);

  Click(window, 2760 + 547, 1785 + 120);  // ﾍﾟｰｽﾄ / Paste
  Click(window, 3840 + 607, 3840 + 187);  // 保存 / Save
  const std::vector<std::string> rows{"GetFile 1, \"*.tmp\"", "SelectDate 1, 30", "Delete 1"};
  EXPECT_EQ(StoredRows(folder), rows);

  // Every row selected, then ｺﾋﾟｰ / Copy: the clipboard now is the editor's.
  Click(window, 300, 2040 + 120);
  const Ran all = RunProgram({"/usr/bin/xdotool", "key", "--window", window, "ctrl+a"}, env, scratch, 10);
  ASSERT_EQ(all.status, 0) << all.err;
  std::this_thread::sleep_for(300ms);
  Click(window, 1560 + 547, 1785 + 120);
  const Ran copied = RunProgram({kXclip, "-selection", "clipboard", "-o"}, env, scratch, 10);
  EXPECT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(copied.out, recipe);
}

INSTANTIATE_TEST_SUITE_P(Languages, ClipboardOnX,
                         ::testing::Values(LanguageRow{{"Japanese"}, "ja"}, LanguageRow{{"English"}, "en"}),
                         quilltest::RowName());

}  // namespace
}  // namespace quill::testing
