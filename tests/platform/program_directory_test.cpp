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

TEST(JoinPath, AddsOneSeparator) {
  struct Row {
    const char* name;
    const char* dir;
    const char* file;
    const char* joined;
  } rows[] = {
      {"Folder", "/opt/quill", "Code.lst", "/opt/quill/Code.lst"},
      {"Root", "/", "Code.lst", "/Code.lst"},
      {"FolderWithSlash", "/opt/quill/", "Code.lst", "/opt/quill/Code.lst"},
      {"FullWidthSolidusIsAnOrdinaryCharacter", "/opt/quill", "2026\xEF\xBC\x8F" "12\xEF\xBC\x8F" "20.QS",
       "/opt/quill/2026\xEF\xBC\x8F" "12\xEF\xBC\x8F" "20.QS"},
  };
  for (const auto& r : rows) EXPECT_EQ(JoinPath(r.dir, r.file), r.joined) << r.name;
}

}  // namespace
}  // namespace quill
