// Every file operation of a Code.lst write made to fail in turn, through the
// seam: never a torn file, never a success that did not happen, the old file
// kept when the failure comes before the rename, and the platform's text.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>

#include "engine/code_file.h"
#include "figures.h"
#include "platform/errors.h"
#include "reliability_support.h"
#include "support/fault_injection.h"
#include "support/temp_dir.h"

namespace quill::reliability {
namespace {

using quill::testing::Exists;
using quill::testing::FaultInjectingFileSystem;
using quill::testing::FsCallName;
using quill::testing::ScopedFileSystem;
using quill::testing::ReadFile;
using quill::testing::TempDir;
using quill::testing::WriteFile;

std::string OldFile() {
  PackedWriter out;
  out.Byte(kKindFolder);
  EncodeFolderCode(out, DeleteMatching("/data/first", "*.tmp", false, false));
  out.Byte(9);  // a stray byte: the rewrite drops it
  out.Byte(kKindKept);
  EncodeFolderCode(out, DeleteMatching("/data/kept", "*", false, false));
  out.Byte(kKindFolder);
  EncodeFolderCode(out, DeleteMatching("/data/second", "*.bak", true, true));
  return out.Take();
}

struct Writer {
  const char* name;
  std::function<void(const std::string& dir)> run;
  bool idempotent;  // running it again on its own result gives the same file
};

const Writer kWriters[] = {
    {"EditorSave", [](const std::string& d) { SaveFolderCode(d, DeleteMatching("/data/first", "*.old", true, false)); },
     true},
    {"FolderRemoval", [](const std::string& d) { RemoveFolderCode(d, "/DATA/second/"); }, true},
    {"FolderAdded", [](const std::string& d) { AppendFolderCode(d, DeleteMatching("/data/third", "*", false, true)); },
     false},
};

// Makes the nth write (from 1) write only half of what it was given and say
// so: a short write that the writer must continue, not a failure.
class ShortWriteFileSystem : public FaultInjectingFileSystem {
 public:
  explicit ShortWriteFileSystem(int n) : n_(n) {}
  ssize_t Write(int fd, const void* buf, size_t count) override {
    if (++writes_ == n_ && count > 1) count /= 2;
    return FaultInjectingFileSystem::Write(fd, buf, count);
  }

 private:
  int n_;
  int writes_ = 0;
};

struct Tally {
  int faults = 0, torn = 0, falseSuccess = 0, oldLost = 0, wrongText = 0, unreported = 0, notRecovered = 0;
  std::map<std::string, int> byCall;
};

// Kinds whose failure means the new file is not safely there: never silent.
bool MustBeReported(FsCall kind) {
  return kind == FsCall::Write || kind == FsCall::Fsync || kind == FsCall::Rename;
}

void InjectEveryFault(const Writer& writer, Tally& tally) {
  SCOPED_TRACE(writer.name);
  std::string newFile;
  {
    TempDir reference;
    WriteFile(reference / "Code.lst", OldFile());
    writer.run(reference.path());
    newFile = ReadFile(reference / "Code.lst");
  }
  ASSERT_NE(newFile, OldFile());

  std::vector<FsCall> sequence;
  {
    TempDir dir;
    WriteFile(dir / "Code.lst", OldFile());
    FaultInjectingFileSystem counter;
    {
      ScopedFileSystem use(counter);
      writer.run(dir.path());
    }
    sequence = counter.calls();
  }
  long renameAt = -1;
  for (std::size_t i = 0; i < sequence.size(); ++i)
    if (sequence[i] == FsCall::Rename) renameAt = static_cast<long>(i);

  int writesSeen = 0;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const FsCall kind = sequence[i];
    if (kind == FsCall::Write) ++writesSeen;
    // errno 0 stands for the short write.
    std::vector<int> faults{EIO};
    if (kind == FsCall::Write) faults = {EIO, ENOSPC, 0};
    for (int errnum : faults) {
      SCOPED_TRACE(std::string(FsCallName(kind)) + " #" + std::to_string(i + 1) +
                   (errnum == 0 ? " (short)" : " " + ErrorText(errnum)));
      TempDir dir;
      WriteFile(dir / "Code.lst", OldFile());
      ShortWriteFileSystem faulty(errnum == 0 ? writesSeen : 0);
      if (errnum != 0) faulty.FailNth(static_cast<int>(i + 1), errnum);
      bool raised = false;
      std::string text;
      {
        ScopedFileSystem use(faulty);
        try {
          writer.run(dir.path());
        } catch (const QuillError& e) {
          raised = true;
          text = e.what();
        }
      }
      ++tally.faults;
      ++tally.byCall[errnum == 0 ? "short-write" : FsCallName(kind)];
      if (errnum != 0) {
        ASSERT_EQ(faulty.failed().size(), 1u) << "the calls of the write are not repeatable";
      }

      const std::string now = Exists(dir / "Code.lst") ? ReadFile(dir / "Code.lst") : "<missing>";
      if (now != OldFile() && now != newFile) {
        ++tally.torn;
        ADD_FAILURE() << "Code.lst is neither the old nor the new file";
      } else if (!raised && now != newFile) {
        ++tally.falseSuccess;
        ADD_FAILURE() << "reported success, but Code.lst is the old file";
      } else if (raised && static_cast<long>(i) < renameAt && now != OldFile()) {
        ++tally.oldLost;
        ADD_FAILURE() << "failed before the rename, but the old file is gone";
      }
      if (errnum != 0 && MustBeReported(kind) && !raised) {
        ++tally.unreported;
        ADD_FAILURE() << "the failure was not reported";
      }
      if (errnum == 0 && raised) ADD_FAILURE() << "a short write is no failure: " << text;
      if (errnum != 0 && raised && text != ErrorText(errnum)) {
        ++tally.wrongText;
        ADD_FAILURE() << "told the user \"" << text << "\" instead of \"" << ErrorText(errnum) << "\"";
      }

      // Whatever was left behind (a scratch file too), the next write succeeds.
      if (writer.idempotent || now == OldFile()) {
        writer.run(dir.path());
        if (ReadFile(dir / "Code.lst") != newFile || Exists(dir / "Code.tmp")) {
          ++tally.notRecovered;
          ADD_FAILURE() << "the next write after the fault did not give the new file";
        }
      }
    }
  }
}

TEST(CodeFileFaults, EveryFailingCallKeepsAWholeFileAndIsReported) {
  Tally tally;
  for (const Writer& writer : kWriters) InjectEveryFault(writer, tally);
  std::string perCall;
  for (const auto& [name, count] : tally.byCall) perCall += " " + name + "=" + std::to_string(count);
  Figure("fault-injection", "faults=" + std::to_string(tally.faults) + " (" + perCall.substr(1) +
                                ") torn=" + std::to_string(tally.torn) + " false_success=" +
                                std::to_string(tally.falseSuccess) + " old_lost=" + std::to_string(tally.oldLost) +
                                " unreported=" + std::to_string(tally.unreported) + " wrong_text=" +
                                std::to_string(tally.wrongText) + " not_recovered=" + std::to_string(tally.notRecovered));
  // The seam must have seen the steps of a safe rewrite at all.
  for (const char* call : {"open", "write", "fsync", "close", "rename"}) EXPECT_GT(tally.byCall[call], 0) << call;
}

}  // namespace
}  // namespace quill::reliability
