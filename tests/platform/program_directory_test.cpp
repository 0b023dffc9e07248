#include "platform/program_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/errors.h"
#include "support/fault_injection.h"

namespace quill {
namespace {

TEST(ProgramDirectory, IsTheFolderOfTheRunningProgram) {
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(ProgramDirectory(), exe.parent_path().string());
}

TEST(ProgramDirectory, RaisesWhenTheProgramCannotBeFound) {
  testing::FaultInjectingFileSystem faulty;
  faulty.FailNth(FsCall::ReadLink, 1, ENOENT);
  testing::ScopedFileSystem use(faulty);
  EXPECT_THROW(ProgramDirectory(), QuillError);
}

}  // namespace
}  // namespace quill
