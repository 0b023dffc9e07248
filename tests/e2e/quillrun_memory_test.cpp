// Quillrun with a window under an address-space limit (ulimit -v), as a
// small container or a cautious timer gives it: too little memory for the
// window is an error with one line and a record, never an abort, a crash
// or a hang; --no-window runs where the window cannot.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "platform/message.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace quill::testing {
namespace {

// Runs argv under an address-space limit of mib for at most 30 s (a hang ends killed).
Ran RunLimited(std::size_t mib, const std::vector<std::string>& argv, const Env& env, const std::string& scratch) {
  return Child(argv, env, scratch, mib).Wait(30);
}

// The run rows of quillsweep-log --tsv as "status message".
std::vector<std::string> RunRows(const std::string& tsv) {
  std::vector<std::string> rows;
  std::istringstream lines(tsv);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (f.size() > 6 && f[2] == "run") rows.push_back(f[5] + " " + f[6]);
  }
  return rows;
}

TEST(QuillrunUnderAMemoryLimit, TooLittleForTheWindowIsAnErrorWithItsRecord) {
  const std::string bin = BinDir();
  if (!IsExecutable(bin + "/Quillrun") || !IsExecutable(bin + "/quillrun-window.so") ||
      !IsExecutable(bin + "/quillsweep-log"))
    GTEST_SKIP() << "Quillrun, its window or quillsweep-log is not built in " << bin;
  TempDir temp;
  const std::string programDir = temp / "program", config = temp / "config", work = temp / "work",
                    scratch = temp / "scratch";
  MakeDirs(programDir);
  MakeDirs(scratch);
  CopyExecutable(bin + "/Quillrun", programDir + "/Quillrun");
  CopyExecutable(bin + "/quillsweep-log", programDir + "/quillsweep-log");
  SeedStore(config);
  FolderCode code;
  code.path = work;
  code.opcodes = {0, kGetFile, kDelete};
  code.arguments = {"", "1, \"*.tmp\"", "1"};
  AppendFolderCode(programDir, code);
  const Env env{{"XDG_CONFIG_HOME", config}, {"QT_QPA_PLATFORM", "offscreen"}, {"QUILLSWEEP_LANG", "en"},
                {"XDG_RUNTIME_DIR", PrivateRuntimeDir(temp.path())}};
  const std::string said = "Quillrun: " + Message(MessageId::WindowOutOfMemory).In(Language::English) + "\n";

  // From too little for the toolkit's libraries to enough for the whole run.
  int refused = 0, ran = 0;
  std::size_t lowestRefused = 0;
  for (std::size_t mib = 60; mib <= 260; mib += 10) {
    WriteFile(work + "/a.tmp", "aa");
    const Ran r = RunLimited(mib, {programDir + "/Quillrun", "--now"}, env, scratch);
    // 137: killed after 30 s, a hang; any other above 1 is a signal.
    ASSERT_TRUE(r.status == 0 || r.status == 1) << mib << " MiB: ended with " << r.status << "\n" << r.err;
    if (r.status == 0) {
      ++ran;
      EXPECT_FALSE(Exists(work + "/a.tmp")) << mib << " MiB";
      continue;
    }
    // Its own line, and nothing deleted; the module's loader may have had no room either.
    EXPECT_NE(r.err.find("Quillrun: "), std::string::npos) << mib << " MiB:\n" << r.err;
    EXPECT_TRUE(Exists(work + "/a.tmp")) << mib << " MiB";
    if (r.err.find(said) != std::string::npos) {
      if (!refused++) lowestRefused = mib;
    }
  }
  ASSERT_GT(refused, 0) << "no limit was too small for the window: the sweep shows nothing";
  EXPECT_GT(ran, 0) << "no limit was large enough for the run";

  // Each refusal is a run of the day that could not start.
  const Ran log = RunProgram({programDir + "/quillsweep-log", "--tsv"}, {}, scratch);
  const std::vector<std::string> runs = RunRows(log.out);
  const std::string record = "128 " + Message(MessageId::WindowOutOfMemory).Japanese();
  EXPECT_EQ(std::count(runs.begin(), runs.end(), record), refused) << log.out;

  // Where the window could not open, the run without one does.
  WriteFile(work + "/a.tmp", "aa");
  const Ran plain = RunLimited(lowestRefused, {programDir + "/Quillrun", "--no-window"}, env, scratch);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_FALSE(Exists(work + "/a.tmp"));
}

}  // namespace
}  // namespace quill::testing
