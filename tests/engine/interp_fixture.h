#pragma once
// What the interpreter's tests share: a target folder, a program directory
// for SaveDate.lst, a manual clock, five working lists and a result list.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/first_seen.h"
#include "engine/interpreter.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/ole_date.h"
#include "support/temp_dir.h"

namespace quill::testing {

using Entries = std::vector<std::string>;

inline std::time_t LocalTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
  return TimeFromOleDate(OleDateFromLocal({year, month, day, hour, minute, second}));
}

inline Entries EntriesOf(const WorkingList& list) { return list.Entries(); }

inline void Fill(WorkingList& list, const Entries& entries) {
  list.Clear();
  for (const auto& e : entries) list.Append(e);
}

class InterpreterFixture : public ::testing::Test {
 protected:
  InterpreterFixture() : store(programDir.path()), env{store} {
    clock.Set(LocalTime(2026, 6, 15, 12, 0));
    SetClock(&clock);
  }
  ~InterpreterFixture() override { SetClock(nullptr); }

  void Run(std::uint8_t opcode, const std::string& arguments) {
    ExecuteInstruction(opcode, arguments, lists, result, folder.path(), env);
  }
  // Runs the instruction and checks that it raises error, or nothing when none is given.
  void RunExpecting(std::uint8_t opcode, const std::string& arguments, std::optional<ErrorKind> error) {
    if (!error) {
      Run(opcode, arguments);
      return;
    }
    try {
      Run(opcode, arguments);
      ADD_FAILURE() << "no error from " << arguments;
    } catch (const QuillError& e) {
      EXPECT_EQ(e.kind(), *error) << e.what();
    }
  }
  WorkingList& List(int n) { return lists[static_cast<std::size_t>(n - 1)]; }
  // A file in the target folder, with its modification time.
  void File(const std::string& name, std::time_t modified, const std::string& bytes = "x") {
    WriteFile(folder / name, bytes);
    SetModified(folder / name, modified);
  }
  std::string Full(const std::string& name) const { return folder / name; }

  TempDir folder;
  TempDir programDir;
  ManualClock clock;
  FirstSeenStore store;
  RunEnvironment env;
  WorkingLists lists;
  WorkingList result;
};

}  // namespace quill::testing
