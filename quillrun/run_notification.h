#pragma once
// One desktop notification after a run (org.freedesktop.Notifications over
// the session bus), with an action that opens the day's log in the editor's
// history view. Never starts a bus or a notification service: with none
// running, nothing is shown.
#include <QString>
#include <functional>

#include "platform/language.h"
#include "quillrun/run_news.h"

namespace quill {

struct AppContext;

enum class NotifyOutcome {
  Off,          // "Notify" is not "1"
  NothingToSay, // the run deleted, trashed and failed nothing
  NoNews,       // the run could not be read back from its log
  NoBus,        // no session bus to reach without starting one
  NoService,    // no notification service on the bus
  Refused,      // the service answered the call with an error
  Shown,        // shown; nobody chose the action
  ActionChosen, // shown, and the user asked for the history view
};

struct NotifyOptions {
  // How long to wait for the user's choice before the program ends.
  int waitMilliseconds = 120000;
  // The language of its words.
  Language language = ChooseLanguageFromEnvironment();
  // Opens the history view at the day ("2026-12-20").
  std::function<void(const QString& day)> openHistory;
};

// Sends the notification for news and waits for the user's answer.
NotifyOutcome SendRunNotification(const RunNews& news, const NotifyOptions& options);

// The hook after a run: reads "Notify" of section "System", reads the run back
// from its log and, when it is worth a word, notifies. The action starts
// Quillconf of the program directory on the history view.
NotifyOutcome NotifyAfterRun(AppContext& ctx, const RunRecord& run, NotifyOptions options = {});

}  // namespace quill
