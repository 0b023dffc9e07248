#pragma once
// Runs a built program copied into a temporary program directory, with its
// settings store in a temporary XDG_CONFIG_HOME seeded through SQLite.
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace quill::testing {

class InstalledProgram {
 public:
  // Copies the built program (BinDir()) into a fresh program directory.
  explicit InstalledProgram(const std::string& name);

  const std::string& directory() const { return programDir_.path(); }
  std::string File(const std::string& name) const { return programDir_ / name; }

  // Inserts one row into the settings table (created when missing).
  void Seed(const std::string& application, const std::string& section, const std::string& key,
            const std::string& value);

  // Runs the program offscreen; returns its exit status, or -1 after killing
  // it when it did not end within timeoutSeconds.
  int Run(int timeoutSeconds = 60) { return RunMeasured(timeoutSeconds).status; }

  struct Outcome {
    int status;
    double wallSeconds;
    double cpuSeconds;  // user and system time of the program
  };
  Outcome RunMeasured(int timeoutSeconds = 60);

  // The names of the daily logs in the program directory.
  std::vector<std::string> Logs() const;

 private:
  TempDir programDir_;
  TempDir configHome_;
  std::string executable_;
};

}  // namespace quill::testing
