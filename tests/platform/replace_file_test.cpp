#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace quill {
namespace {

using testing::FaultInjectingFileSystem;
using testing::FsCallName;
using testing::ScopedFileSystem;
using testing::TempDir;

class ReplaceFile : public ::testing::Test {
 protected:
  void Prepare() {
    testing::WriteFile(target, "old contents");
    if (testing::Exists(scratch)) std::remove(scratch.c_str());
  }
  void Replace() { ReplaceFileAtomically(target, scratch, "new contents"); }

  TempDir dir;
  std::string target = dir / "Code.lst";
  std::string scratch = dir / "Code.tmp";
};

TEST_F(ReplaceFile, ReplacesTheFileAndAnyLeftoverScratch) {
  Prepare();
  testing::WriteFile(scratch, "a leftover of an interrupted rewrite, longer than the new one");
  Replace();
  EXPECT_EQ(testing::ReadFile(target), "new contents");
  EXPECT_FALSE(testing::Exists(scratch));
}

// Fails each file-system call of the operation in turn: until the rename is
// done the old file must stay as it was and an error must be raised; no
// failure may end in a reported success with the old contents.
TEST_F(ReplaceFile, EachFailingCallLeavesTheOldFileOrRaises) {
  FaultInjectingFileSystem faulty;
  Prepare();
  {
    ScopedFileSystem use(faulty);
    Replace();
  }
  const std::vector<FsCall> calls = faulty.calls();
  ASSERT_NE(std::find(calls.begin(), calls.end(), FsCall::Rename), calls.end());

  for (std::size_t n = 1; n <= calls.size(); ++n) {
    SCOPED_TRACE("call " + std::to_string(n) + " (" + FsCallName(calls[n - 1]) + ") fails");
    Prepare();
    faulty.Reset();
    faulty.FailNth(static_cast<int>(n), ENOSPC);
    bool raised = false;
    {
      ScopedFileSystem use(faulty);
      try {
        Replace();
      } catch (const QuillError& e) {
        raised = true;
        EXPECT_EQ(e.kind(), ErrorKind::Platform);
      }
    }
    const auto renameAt = std::find(calls.begin(), calls.end(), FsCall::Rename) - calls.begin() + 1;
    const bool renamed = static_cast<std::ptrdiff_t>(n) > renameAt;
    const std::string contents = testing::ReadFile(target);
    if (!raised) {
      EXPECT_EQ(contents, "new contents") << "success reported, but the file is not new";
      EXPECT_EQ(calls[n - 1], FsCall::Unlink) << "only clearing a leftover may fail unnoticed";
    } else {
      EXPECT_EQ(contents, renamed ? "new contents" : "old contents");
    }
    EXPECT_FALSE(testing::Exists(scratch)) << "scratch file left behind";
  }
}

}  // namespace
}  // namespace quill
