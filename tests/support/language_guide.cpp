/*
 * Loads a guide from the source tree and takes it apart for tests. GuideText feeds CodeBlocks, and
 * RecipeLines searches those blocks by name, while States compares prose with its line wrapping
 * evened out.
 */
#include "support/language_guide.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quill::testing {

const std::vector<Guide>& Guides() {
  static const std::vector<Guide> guides{{"English", std::string(QUILL_SOURCE_DIR) + "/docs/LANGUAGE.md"},
                                         {"Japanese", std::string(QUILL_SOURCE_DIR) + "/docs/LANGUAGE.ja.md"}};
  return guides;
}

std::string GuideText(const Guide& guide) {
  std::ifstream in(guide.path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << guide.path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<CodeBlock> CodeBlocks(const std::string& text) {
  std::vector<CodeBlock> blocks;
  std::istringstream in(text);
  std::string line;
  // Points into blocks, and stays valid because the vector grows only while no block is open.
  CodeBlock* open = nullptr;
  while (std::getline(in, line)) {
    if (open) {
      if (line == "```") open = nullptr;
      else open->lines.push_back(line);
    } else if (line.rfind("```quill", 0) == 0) {
      CodeBlock& block = blocks.emplace_back();
      const auto at = line.find("recipe=");
      // Skips the seven characters of "recipe=" and takes the rest of the line, so "recipe=demo"
      // gives "demo".
      if (at != std::string::npos) block.recipe = line.substr(at + 7);
      open = &block;
    }
  }
  return blocks;
}

std::vector<std::string> RecipeLines(const Guide& guide, const std::string& recipe) {
  // The first block wins when two share a name.
  for (const auto& block : CodeBlocks(GuideText(guide)))
    if (block.recipe == recipe) return block.lines;
  ADD_FAILURE() << "no recipe " << recipe << " in " << guide.path;
  return {};
}

namespace {

std::string OneBlankPerRun(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      blank = true;
      continue;
    }
    // A run of blanks is written only once another character follows, so leading and trailing runs
    // vanish: " a \n b " becomes "a b".
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace

bool States(const std::string& text, const std::string& sentence) {
  return OneBlankPerRun(text).find(OneBlankPerRun(sentence)) != std::string::npos;
}

}  // namespace quill::testing
