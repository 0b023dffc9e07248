#pragma once
// The language guides (docs/LANGUAGE.md and its Japanese twin) as their tests
// read them: the text, its ```quill code blocks and recipes, and whether a
// sentence stands in it, so a test can quote the guide it checks.
#include <ostream>
#include <string>
#include <vector>

namespace quill::testing {

struct Guide {
  const char* name;  // "English", "Japanese": names test rows
  std::string path;
};
inline void PrintTo(const Guide& guide, std::ostream* out) { *out << guide.name; }
// Both guides, English first.
const std::vector<Guide>& Guides();

std::string GuideText(const Guide& guide);

struct CodeBlock {
  std::string recipe;  // the recipe=NAME of its fence, empty for plain examples
  std::vector<std::string> lines;
};
// The ```quill blocks of a guide's text, in order.
std::vector<CodeBlock> CodeBlocks(const std::string& text);
// The lines of a guide's recipe; a failure when it has none of that name.
std::vector<std::string> RecipeLines(const Guide& guide, const std::string& recipe);

// Whether the text holds the sentence, each run of blanks and line ends in
// either counting as one blank (the guides wrap their lines).
bool States(const std::string& text, const std::string& sentence);

}  // namespace quill::testing
