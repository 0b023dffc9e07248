#pragma once
// One desktop notification after a run (org.freedesktop.Notifications over
// the session bus of platform/session_bus.h), with an action that opens the
// day's log in the editor's history view. Never starts a bus or a
// notification service, never talks to one of another user's, and never
// keeps the run alive: one deadline of a few seconds bounds the whole
// exchange, and only a run with a window waits, for a while, for the user's
// choice. No toolkit: the run without a window notifies without loading Qt.
#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/language.h"
#include "run/run_news.h"

namespace quill {

struct AppContext;

enum class NotifyOutcome {
  Off,          // "Notify" is not "1"
  NothingToSay, // the run deleted, trashed and failed nothing
  NoBus,        // no session bus to reach without starting one
  NotOurs,      // the session bus named is another user's: nothing was sent
  NoAnswer,     // the bus or the service did not answer in time
  NoService,    // no notification service on the bus
  Refused,      // the bus or the service refused
  Shown,        // shown; nobody chose the action, or none was offered
  ActionChosen, // shown, and the user asked for the history view
  RestoreChosen,// shown, and the user asked to put back what the run trashed
};

struct NotifyOptions {
  // Connecting, authenticating, Hello and every call: one deadline for all.
  int busMilliseconds = 3000;
  // Whether to offer the action and wait for the user's choice (a run with
  // its window); false ends the exchange once the notification is shown.
  bool offerAction = true;
  // How long to wait for that choice before the program ends.
  int waitMilliseconds = 120000;
  // The language of its words.
  Language language = ChooseLanguageFromEnvironment();
  // Opens the history view at the day ("2026-12-20").
  std::function<void(const std::string& day)> openHistory;
  // Opens it at the day with the offer to undo run (its number in the day's
  // log); offered beside the history when the run moved files to the trash.
  std::function<void(const std::string& day, std::size_t run)> restoreRun;
};

// Whether a notification to a bus served by busUser may carry an action that
// starts a program: never for a run as root, never when the run's user is
// not the session's.
bool MayOfferAction(uid_t runUser, uid_t busUser);

// Sends the notification for news; with an action offered, waits for the
// user's answer.
NotifyOutcome SendRunNotification(const RunNews& news, const NotifyOptions& options);

// The hook after a run: reads "Notify" of section "System" and, when the
// run's news is worth a word, notifies. The actions start Quillconf beside
// the running program on the history view, or on its offer to undo the run.
NotifyOutcome NotifyAfterRun(AppContext& ctx, const RunNews& news, NotifyOptions options = {});

}  // namespace quill
