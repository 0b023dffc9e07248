#pragma once
// Undoing a run: the files that a run of a day's log moved to the trash, put
// back where they were. Each is found through the .trashinfo the run wrote
// (the same original path, a deletion date within the run, and the size and
// modification time the run logged), reached from its configured folder as
// the run reached it (the folder's path by the trusted-path rule, no link
// followed below it) in the trash of its mount, which must be the running
// user's own, and moved back without ever replacing anything. The restore
// appends its own records to the day's log. No Qt: the command line and the
// history view both stand on this.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/log_records.h"
#include "platform/message.h"
#include "platform/trash.h"

namespace quill {

// Which trashed files of the day's log come back.
struct RestoreChoice {
  std::optional<std::size_t> run;     // the run's number in the log, as its printed form counts (1 first); all when none
  std::optional<std::string> folder;  // only the files of this configured folder
  bool dryRun = false;                // tell what would come back; touch and write nothing
};

struct RestoreItem {
  FileRecord record;  // as the run logged it
  std::size_t run = 0;
  bool restored = false;  // put back, or in a dry run would be
  Message reason;         // why it stays in the trash, when it does
  std::string Path() const;  // where it was, and comes back to
};

enum class RestoreRefusal {
  None,
  NoSuchRun,     // the log has fewer runs than the number asked for
  RunIsRestore,  // the run asked for is itself a restore
};

struct RestoreReport {
  std::vector<RestoreItem> items;  // by folder, in the order the log gives them
  std::size_t runs = 0;            // runs in the log, restores among them
  RestoreRefusal refusal = RestoreRefusal::None;

  std::size_t Restored() const;
  std::int64_t RestoredBytes() const;
  // Every file asked for came back (and there was one).
  bool AllRestored() const { return !items.empty() && Restored() == items.size(); }
};

// Restores what choice names from the log of the local day of dayOle in
// programDirectory, through trash (a Trash of the running user, LookOnly).
// Unless a dry run, the day's log is locked as a run locks it and the
// restore's records are appended to it, each file's as soon as it is done.
// Raises the log's errors (ENOENT when the day has no log) and a failed write.
RestoreReport RestoreFromLog(const std::string& programDirectory, double dayOle, const RestoreChoice& choice,
                             Trash& trash);

// The runs of a day's log that moved files to the trash, with how many of
// them the log does not yet show put back by a later restore.
struct TrashedRun {
  std::size_t run = 0;
  double started = 0;  // 0 when the run has no closing record
  std::int64_t files = 0;
};
std::vector<TrashedRun> TrashedRuns(const std::string& programDirectory, double dayOle);

// The number, in the log at logPath, of the run whose closing record gives
// started as its start; 0 when no run does or the log cannot be read.
std::size_t RunStartedAt(const std::string& logPath, double started);

}  // namespace quill
