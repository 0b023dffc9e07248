#include "quillrun/command_line.h"

#include "settings/settings_store.h"
#include "settings/stored_version.h"

namespace quill {

const char* const kQuillrunUsage =
    "Usage: Quillrun [--now] [--no-window]\n"
    "       Quillrun --dry-run [--tsv]\n"
    "       Quillrun --help | --version\n"
    "Runs the program of every folder configured with Quillconf, deletes what it\n"
    "selects unless a protected name covers it, and appends every outcome to the\n"
    "log of the day in the program directory (read it with quillsweep-log).\n"
    "\n"
    "  (nothing)     the log-on run: the strip on screen, the countdown of WaitTime\n"
    "  --now         start at once, without the countdown\n"
    "  --no-window   no window and no countdown, for timers and terminals; needs no\n"
    "                display. Messages go to stderr; a question is answered No\n"
    "  --dry-run     delete nothing and write nothing (no log, no SaveDate.lst, no\n"
    "                settings): print per folder what a run would delete now and\n"
    "                what the protected names keep, in the form of quillsweep-log;\n"
    "                files not yet in SaveDate.lst count as first seen now\n"
    "  --tsv         with --dry-run: tab-separated rows as quillsweep-log --tsv\n"
    "                prints them; status 1 of a file or subfolder: it would go\n"
    "  --help        this text\n"
    "  --version     the version\n"
    "\n"
    "Exit status: 0 the run ended normally (status 1); 1 a folder or the run ended\n"
    "with an error (status 128), the log could not be written, the start-up ended\n"
    "the program, or there is no display for the window; 2 bad usage (nothing is\n"
    "deleted or written).\n";

namespace {

Invocation Bad(std::string problem) {
  Invocation bad;
  bad.mode = RunMode::BadUsage;
  bad.problem = std::move(problem);
  return bad;
}

}  // namespace

Invocation ParseCommandLine(const std::vector<std::string>& args) {
  Invocation in;
  bool help = false, version = false, dryRun = false;
  for (const std::string& a : args) {
    if (a == "--help") {
      help = true;
    } else if (a == "--version") {
      version = true;
    } else if (a == "--dry-run") {
      dryRun = true;
    } else if (a == "--tsv") {
      in.tsv = true;
    } else if (a == "--now") {
      in.now = true;
    } else if (a == "--no-window") {
      in.noWindow = true;
    } else if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
      const std::string name = a.substr(0, a.find('='));
      if (name == "--help" || name == "--version" || name == "--dry-run" || name == "--tsv" || name == "--now" ||
          name == "--no-window")
        return Bad("option " + name + " takes no value");
      return Bad("unknown option " + name);
    } else if (a.size() > 1 && a[0] == '-') {
      return Bad("unknown option " + a);
    } else {
      // Quillrun works on the folders of Code.lst only: a name here is a mistake.
      return Bad("unexpected argument \"" + a + "\"");
    }
  }
  if (help) {
    in.mode = RunMode::Help;
  } else if (version) {
    in.mode = RunMode::Version;
  } else if (dryRun) {
    // A dry run never counts down and never opens a window: those two change nothing.
    in.mode = RunMode::DryRun;
  } else if (in.tsv) {
    return Bad("--tsv belongs to --dry-run");
  }
  return in;
}

std::string QuillrunVersionText() {
  return "Quillrun " + VersionText(kCurrentVersion) + " (Quillsweep)\n";
}

}  // namespace quill
