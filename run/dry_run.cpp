#include "run/dry_run.h"

#include "engine/log_reader.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/ole_date.h"
#include "run/log_sink.h"
#include "run/process_folder.h"
#include "run/run_display.h"
#include "run/run_driver.h"
#include "run/terminal_interaction.h"
#include "settings/settings_store.h"
#include "settings/startup_guard.h"
#include "settings/stored_version.h"
#include "run/log_view.h"

namespace quill {
namespace {

// The records as a run would write them; planned deletions lose their
// message, since nothing has happened yet. A planned move to the trash keeps
// it: it is what tells the two apart.
class PlannedRecords : public LogSink {
 public:
  PlannedRecords() { Add(LogStart{}); }
  void Write(const RunRecord& record) override { Add(record); }
  void Write(const FolderRecord& record) override { Add(record); }
  void Write(const FileRecord& record) override {
    FileRecord planned = record;
    if (planned.status == kStatusDone && !WentToTrash(planned)) planned.message.clear();
    Add(std::move(planned));
  }
  void Write(const SubfolderRecord& record) override {
    SubfolderRecord planned = record;
    if (planned.status == kStatusDone) planned.message.clear();
    Add(std::move(planned));
  }
  ParsedLog log;

 private:
  // The entry's number stands where a log has its byte offset.
  void Add(LogRecord record) { log.entries.push_back(LogEntry{log.entries.size(), std::move(record)}); }
};

class NoDisplay : public RunDisplay {
 public:
  void ShowPhase(PhaseLine, const Message&) override {}
  void ShowFolder(const Message&) override {}
  void ShowProgress(const std::string&) override {}
};

// The conversions of the start would write the store or Code.lst: the dry
// run leaves them to a run and stops.
bool ConversionPending(SettingsStore& store) {
  const auto own = ReadStoredVersion(store, kAppName);
  const auto predecessor = ReadStoredVersion(store, kPredecessorApp, kPredecessorVersionKey);
  return !own || (*own != 0 && *own != kCurrentVersion) || predecessor != 0;
}

}  // namespace

DryRunResult RunDryRun(const std::string& programDirectory, SettingsStore& store, bool tsv, Language language) {
  DryRunResult result;
  TerminalInteraction ui(language, &result.err);
  AppContext ctx{programDirectory, store, ui};
  try {
    StartupGuard(ctx);
    if (ConversionPending(store)) {
      result.err +=
          "Quillrun: the settings of an older version must be converted first; a dry run converts "
          "nothing. Start Quillrun or Quillconf once, then try again.\n";
      result.status = ExitStatus::Failed;
      return result;
    }
  } catch (const EndProgram&) {
    result.status = ExitStatus::Failed;
    return result;
  } catch (const QuillError& e) {
    ui.ShowMessage(e.message());
    result.status = ExitStatus::Failed;
    return result;
  }

  RunRecord run;
  run.startTime = NowOleDate();
  PlannedRecords records;
  NoDisplay display;
  DryRunPlan plan;
  const RunOutcome outcome = RunEveryFolder(programDirectory, store, display, records, run, &plan);
  result.out = tsv ? logview::FormatTsv(records.log)
                   : logview::FormatText(programDirectory, records.log, logview::Tense::Planned);
  // The errors once more where a script looks for them, as the log would hold them.
  for (const LogEntry& entry : records.log.entries) {
    if (const auto* folder = std::get_if<FolderRecord>(&entry.record); folder && folder->status == kStatusError)
      ui.ShowMessage(Message::Data(folder->folder + ": " + folder->message));
  }
  if (run.status == kStatusError) ui.ShowMessage(Message::Data(run.message));
  result.status = outcome.Exit();
  return result;
}

}  // namespace quill
