/*
 * Takes a run from its start-up steps to the closing record of its log. RunQuillrun reads the
 * placement, shows the window, lets the countdown pass and hands over to RunFolders, which opens
 * the log before the first folder is processed. One RunRecord is shared with the folder stage,
 * which adds its counts to it, so it is written only after the folder loop has ended.
 */
#include "quillrun/run_driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/code_file.h"
#include "engine/first_seen.h"
#include "engine/interpreter.h"
#include "engine/log_records.h"
#include "engine/working_list.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/interaction.h"
#include "platform/text_chars.h"
#include "quillrun/process_folder.h"
#include "quillrun/run_display.h"
#include "quillrun/run_log.h"
#include "settings/settings_store.h"
#include "settings/startup_guard.h"

namespace quill {
namespace {

constexpr char kApp[] = "Quillsweep";
constexpr char kSystem[] = "System";
constexpr char kRunDone[] = "プログラムレベルは正常終了しました";
constexpr std::int32_t kMaxWait = 120;

// Text that does not parse gives the fallback, while a number out of range is pulled to the
// nearest end: 150 becomes 100.
double ReadPercentSetting(SettingsStore& store, const char* key, double fallback) {
  auto value = ParsePercent(store.ReadSetting(kApp, kSystem, key, ""));
  return value ? std::clamp(*value, 0.0, 100.0) : fallback;
}

}  // namespace

std::optional<double> ParsePercent(const std::string& text) {
  std::string_view t = TrimBlanks(text, kTabBlank);
  // from_chars takes a minus sign but no plus.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  double value = 0;
  // from_chars ignores the locale, which Qt sets from the environment.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::fixed);
  // The whole text must be used up: 12.5 passes, but 1e2 stops at the e in fixed format and is
  // refused. from_chars also accepts inf and nan, which isfinite keeps out.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

Placement ReadPlacement(SettingsStore& store) {
  Placement p;
  p.leftPercent = ReadPercentSetting(store, "Left", 4);
  p.topPercent = ReadPercentSetting(store, "Top", 6);
  auto wait = ParseStoredInt(store.ReadSetting(kApp, kSystem, "WaitTime", "0"));
  p.waitSeconds = wait ? std::clamp(*wait, 0, kMaxWait) : 0;
  return p;
}

CountdownEnd RunCountdown(std::int32_t seconds, RunWindow& window) {
  std::int32_t ctrlState = seconds;
  while (ctrlState > 0) {
    window.ShowFolder("処理開始まであと " + std::to_string(ctrlState) + " 秒");
    const std::uint32_t start = clock().TickCount();
    for (;;) {
      const std::uint32_t elapsed = clock().TickCount() - start;  // wraps modulo 2^32
      // Past this check elapsed is at most 1000, so the timeout below stays between 1 and 1001 and
      // cannot wrap.
      if (elapsed > 1000) break;
      // Negated, a button cannot be mistaken for the seconds left, which are above zero here: 1
      // becomes -1 and skips the rest, 2 becomes -2 and ends the program.
      if (int button = window.WaitForEvents(1001 - elapsed); button != 0) ctrlState = -button;
      if (ctrlState == -1) return CountdownEnd::Skipped;
      if (ctrlState == -2) throw EndProgram{};
    }
    --ctrlState;
  }
  return CountdownEnd::Elapsed;
}

void RunFolders(AppContext& ctx, RunDisplay& display) {
  RunRecord run;
  run.startTime = NowOleDate();
  std::optional<RunLog> log;
  try {
    log.emplace(RunLog::Open(ctx.programDirectory, NowOleDate()));
    log->WriteStart();
  } catch (const QuillError& e) {
    ctx.ui.ShowMessage(e.what());
    throw EndProgram{};
  }

  try {
    WorkingList folders(/*sorted=*/true);
    for (auto& path : ReadFolderList(ctx.programDirectory)) folders.Append(std::move(path));
    FirstSeenStore firstSeen(ctx.programDirectory);
    RunEnvironment env{firstSeen};
    FolderStage stage{ctx.programDirectory, ctx.store, display, *log, run, env};
    for (const auto& folder : folders.Entries()) ProcessFolder(stage, folder);
    run.status = kStatusDone;
    run.message = kRunDone;
  } catch (const std::exception& e) {
    // An exception out of the loop leaves the remaining folders undone, but run keeps the counts
    // gathered so far and is still logged below.
    run.status = kStatusError;
    run.message = e.what();
  }
  try {
    log->Write(run);
    log->Close();
  } catch (const QuillError& e) {
    // The program ends now either way; the log cannot hold it, so the user is told.
    ctx.ui.ShowMessage(e.what());
  }
}

void RunQuillrun(AppContext& ctx, RunWindow& window) {
  Placement placement{};
  try {
    RunStartupSteps(ctx);
    placement = ReadPlacement(ctx.store);
  } catch (const QuillError& e) {
    // A store or file that fails before the log is open: shown, and the program ends.
    ctx.ui.ShowMessage(e.what());
    throw EndProgram{};
  }
  window.PlaceAndShow(placement.leftPercent, placement.topPercent);
  if (placement.waitSeconds > 0) {
    window.ShowPhase(0, "待機中");
    window.ShowButtons(true);
    // Skipped and Elapsed both go on to the folders, so the result is not needed. A cancel leaves
    // by EndProgram, before the log is opened.
    RunCountdown(placement.waitSeconds, window);
    window.ShowButtons(false);
  }
  RunFolders(ctx, window);
}

}  // namespace quill
