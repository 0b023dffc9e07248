#pragma once
// The suite's two sizes and its figures. QUILL_RELIABILITY=long selects the
// full runs; otherwise each case runs a short version that still fails on a
// regression. Every case prints one "FIGURE" line that the scripts collect.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quill::reliability {

inline bool LongRun() {
  const char* v = std::getenv("QUILL_RELIABILITY");
  return v && std::strcmp(v, "long") == 0;
}

// The short figure in the default run, the long one in the full run.
inline int Scale(int shortRun, int longRun) { return LongRun() ? longRun : shortRun; }

// FIGURE <case>: <text>, on stdout and as a test property.
inline void Figure(const std::string& name, const std::string& text) {
  std::printf("FIGURE %s: %s\n", name.c_str(), text.c_str());
  std::fflush(stdout);
  ::testing::Test::RecordProperty("figure", text);
}

}  // namespace quill::reliability
