// The language guide (docs/LANGUAGE.md) is read as users read it: every code
// block must be valid, canonical code, every instruction must be described,
// and every recipe must do what the guide says on a small folder.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/code_text.h"
#include "engine/deletion_guard.h"
#include "engine/instruction_table.h"
#include "interp_fixture.h"
#include "support/named_row.h"
#include "support/scripted_interaction.h"

namespace quill::testing {
namespace {

const std::string kGuidePath = std::string(QUILL_SOURCE_DIR) + "/docs/LANGUAGE.md";

std::string GuideText() {
  std::ifstream in(kGuidePath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct CodeBlock {
  std::string recipe;  // the recipe=NAME of its fence, empty for plain examples
  std::vector<std::string> lines;
};

// The ```quill blocks of the guide, in order.
std::vector<CodeBlock> CodeBlocks(const std::string& text) {
  std::vector<CodeBlock> blocks;
  std::istringstream in(text);
  std::string line;
  CodeBlock* open = nullptr;
  while (std::getline(in, line)) {
    if (open) {
      if (line == "```") open = nullptr;
      else open->lines.push_back(line);
    } else if (line.rfind("```quill", 0) == 0) {
      CodeBlock& block = blocks.emplace_back();
      const auto at = line.find("recipe=");
      if (at != std::string::npos) block.recipe = line.substr(at + 7);
      open = &block;
    }
  }
  return blocks;
}

std::vector<std::string> RecipeLines(const std::string& recipe) {
  for (const auto& block : CodeBlocks(GuideText()))
    if (block.recipe == recipe) return block.lines;
  ADD_FAILURE() << "no recipe " << recipe << " in " << kGuidePath;
  return {};
}

TEST(LanguageGuide, EveryCodeBlockIsCanonicalCodeThatCompiles) {
  const auto blocks = CodeBlocks(GuideText());
  ASSERT_GE(blocks.size(), 11u) << kGuidePath;
  for (const auto& block : blocks) {
    ASSERT_FALSE(block.lines.empty());
    for (const auto& line : block.lines) EXPECT_EQ(FormatCodeLine(line), line) << "in " << block.recipe;
    ScriptedInteraction ui;
    const FolderCode code = CompileProgram("/x", kFalse, kFalse, kFalse, kFalse, block.lines, ui);
    EXPECT_TRUE(ui.shown().empty()) << "a line is refused in " << block.recipe;
    EXPECT_EQ(code.opcodes.size(), block.lines.size() + 1);
  }
}

TEST(LanguageGuide, DescribesEveryInstructionWithAnExampleThatIsCanonical) {
  const std::string text = GuideText();
  for (int opcode = 1; opcode < 256; ++opcode) {
    const std::string name = OpcodeName(static_cast<std::uint8_t>(opcode));
    if (name == std::string(1, '\0') || name == "'") continue;
    const std::string row = "| `" + name + "` | `" + name + " ";
    const auto at = text.find(row);
    ASSERT_NE(at, std::string::npos) << name << " has no row in the guide";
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

// A file of the recipe's folder: its path, age in days, size, and what happens
// to it between the two runs of a first-seen recipe.
struct FixtureFile {
  std::string path;
  int ageDays = 10;
  off_t size = 1;
  enum When { Before, ArrivesLater, ChangesBetween } when = Before;
};

struct RecipeCase : quilltest::NamedRow {
  const char* recipe;
  std::vector<FixtureFile> files;
  std::vector<std::string> goes;  // result entries the guard lets through, relative, sorted
  bool subfolderFiles = false;
  bool deleteSubfolders = false;
  bool ignoreSystemProtection = false;
  int firstSeenDaysBefore = 0;  // > 0: one run that many days earlier records first-seen dates
};

void PrintTo(const RecipeCase& c, std::ostream* out) { *out << c.name; }

class Recipes : public InterpreterFixture, public ::testing::WithParamInterface<RecipeCase> {
 protected:
  void Make(const FixtureFile& f, std::time_t now) {
    WriteFile(folder / f.path, "");
    ASSERT_EQ(::truncate((folder / f.path).c_str(), f.size), 0);  // sparse: large caches cost nothing
    SetModified(folder / f.path, now - static_cast<std::time_t>(f.ageDays) * 86400);
  }
  Entries Run(const FolderCode& code) {
    RunProgram(code, lists, result, folder.path(), nullptr, env);
    return EntriesOf(result);
  }
};

TEST_P(Recipes, DoWhatTheGuideSays) {
  const auto& c = GetParam();
  ScriptedInteraction ui;
  const FolderCode code = CompileProgram(folder.path(), c.subfolderFiles ? kTrue : kFalse,
                                         c.deleteSubfolders ? kTrue : kFalse, kFalse,
                                         c.ignoreSystemProtection ? kTrue : kFalse, RecipeLines(c.recipe), ui);
  const std::time_t now = clock.Now();
  for (const auto& f : c.files)
    if (f.when != FixtureFile::ArrivesLater) Make(f, now);
  if (c.firstSeenDaysBefore > 0) {
    clock.Set(now - static_cast<std::time_t>(c.firstSeenDaysBefore) * 86400);
    Run(code);
    clock.Set(now);
    for (const auto& f : c.files)
      if (f.when == FixtureFile::ArrivesLater) Make(f, now);
      else if (f.when == FixtureFile::ChangesBetween) Make({f.path, f.ageDays, f.size + 1}, now);
  }

  std::vector<std::string> patterns;
  if (!c.ignoreSystemProtection) patterns.assign(kBuiltInPatterns.begin(), kBuiltInPatterns.end());
  const ProtectedMatcher guard(patterns);
  Entries goes;
  for (const auto& entry : Run(code)) {
    if (guard.IsProtected(entry)) continue;
    ASSERT_EQ(entry.rfind(folder.path() + "/", 0), 0u) << entry;
    goes.push_back(entry.substr(folder.path().size() + 1));
  }
  std::sort(goes.begin(), goes.end());
  EXPECT_EQ(goes, c.goes);
}

using F = FixtureFile;
constexpr off_t kMiB = 1024 * 1024;

INSTANTIATE_TEST_SUITE_P(
    Guide, Recipes,
    ::testing::Values(
        RecipeCase{"OldTemporaryFiles", "old-temporary-files",
                   {{"a.tmp", 45}, {"b.TMP", 31}, {"c.temp", 30}, {"d.tmp", 29}, {"e.txt", 90}, {".hidden.tmp", 40}},
                   {".hidden.tmp", "a.tmp", "b.TMP", "c.temp"}},
        RecipeCase{"OldInstallersKeepTheProtectedExe", "old-installers",
                   {{"tool.deb", 1}, {"App.AppImage", 400}, {"setup.exe"}, {"game.run"}, {"notes.pdf"},
                    {"fresh.deb", 0, 1, F::ArrivesLater}},
                   {"App.AppImage", "game.run", "tool.deb"}, false, false, false, 100},
        RecipeCase{"OldInstallersWithTheBuiltInProtectionLifted", "old-installers",
                   {{"tool.deb"}, {"setup.exe"}, {"fresh.deb", 0, 1, F::ArrivesLater}},
                   {"setup.exe", "tool.deb"}, false, false, true, 90},
        RecipeCase{"LargeCacheFiles", "large-cache-files",
                   {{"big.bin", 20, 60 * kMiB}, {"sub/huge.dat", 15, 100 * kMiB}, {"sub/fresh.dat", 3, 80 * kMiB},
                    {"small.bin", 100, 1024}, {"sub/.hidden", 30, 50 * kMiB}},
                   {"big.bin", "sub/.hidden", "sub/huge.dat"}, true},
        RecipeCase{"KeepNewestRotations", "keep-newest-rotations",
                   {{"app.log"}, {"app.log.1"}, {"app.log.2.gz"}, {"app.log.3"}, {"app.log.4"}, {"app.log.5.gz"},
                    {"other.log.9"}},
                   {"app.log.4", "app.log.5.gz"}},
        RecipeCase{"EditorBackups", "editor-backups",
                   {{"notes.txt~", 2}, {"a.bak", 5}, {"#draft#", 3}, {".main.c.swp", 2}, {"today.bak", 0},
                    {"sub/x.c~", 10}, {"main.c", 10}},
                   {"#draft#", ".main.c.swp", "a.bak", "notes.txt~", "sub/x.c~"}, true},
        RecipeCase{"EmptyExceptSomeNames", "empty-except-some",
                   {{"a.txt"}, {"keep-me.txt"}, {"README"}, {"sub/b.txt"}, {"sub/keepsake.jpg"}, {"old/c.txt"}},
                   {"a.txt", "old", "old/c.txt", "sub", "sub/b.txt"}, true, true},
        RecipeCase{"EmptyFiles", "empty-files",
                   {{"empty.txt", 1, 0}, {"full.txt", 1, 10}, {".hidden-empty", 1, 0}},
                   {".hidden-empty", "empty.txt"}},
        RecipeCase{"AbandonedPartialDownloads", "abandoned-partial-downloads",
                   {{"stale.part"}, {"growing.crdownload", 0, 1000, F::ChangesBetween}, {"film.mkv"},
                    {"new.part", 0, 1, F::ArrivesLater}},
                   {"stale.part"}, false, false, false, 3},
        RecipeCase{"ObjectsWithSource", "objects-with-source",
                   {{"a.c"}, {"a.o"}, {"b.o"}, {"c.c"}, {"c.o"}, {"d.h"}},
                   {"a.o", "c.o"}},
        RecipeCase{"ScreenshotsOfLastMonth", "screenshots-of-last-month",
                   {{"Screenshot-1.png", 45}, {"Screenshot-2.png", 31}, {"Screenshot-3.png", 30},
                    {"Screenshot-4.png", 61}, {"Screenshot-5.png", 60}, {"photo.png", 45}},
                   {"Screenshot-1.png", "Screenshot-2.png", "Screenshot-5.png"}}),
    quilltest::RowName());

}  // namespace
}  // namespace quill::testing
