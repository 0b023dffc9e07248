/*
 * Sends one desktop notification about a finished run over the session bus and acts on the user's
 * choice when actions were offered. NotifyAfterRun checks the setting and the tally, fills in
 * launchers the caller left empty and hands over to SendRunNotification. That finds the owner of
 * the service's name, decides once whether actions are offered, subscribes to signals if so, and
 * then sends Notify. Connecting and the calls share one deadline; WaitForChoice has its own.
 */
#include "run/run_notification.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/program_directory.h"
#include "platform/session_bus.h"
#include "settings/app_context.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace quill {

namespace {

const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
const char kInterface[] = "org.freedesktop.Notifications";
const char kActionHistory[] = "history";
const char kActionRestore[] = "restore";

dbus::MethodCall ToBus(const char* member, std::string signature = "", std::string body = "") {
  return {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", member, std::move(signature),
          std::move(body), 0};
}

// A call of the service that never starts one by activation.
dbus::MethodCall ToService(const char* member, std::string signature = "", std::string body = "") {
  return {kService, kPath, kInterface, member, std::move(signature), std::move(body), dbus::kNoAutoStart};
}

// The connection that owns the service's name now, "" when none does.
std::string ServiceOwner(SessionBus& bus, const Deadline& deadline, bool& answered) {
  dbus::Writer name;
  name.String(kService);
  // An error reply, which the bus gives for a name nobody owns, still counts as answered and
  // yields "". The caller can thus tell NoService from NoAnswer, where no reply came at all.
  const std::optional<dbus::Message> reply = bus.Call(ToBus("GetNameOwner", "s", name.bytes()), deadline);
  answered = reply.has_value();
  if (!reply || reply->type != dbus::MessageType::MethodReturn || reply->signature != "s") return "";
  dbus::Reader in(reply->body, reply->bigEndian);
  std::string owner = in.String();
  return in.failed() ? "" : owner;
}

// A missing, failed or oddly typed reply counts as no actions, so Notify is still tried, without
// buttons or a wait.
bool OffersActions(SessionBus& bus, const Deadline& deadline) {
  const std::optional<dbus::Message> reply = bus.Call(ToService("GetCapabilities"), deadline);
  if (!reply || reply->type != dbus::MessageType::MethodReturn || reply->signature != "as") return false;
  dbus::Reader in(reply->body, reply->bigEndian);
  const std::vector<std::string> capabilities = in.StringArray();
  return !in.failed() && std::find(capabilities.begin(), capabilities.end(), "actions") != capabilities.end();
}

// Undoing the run is offered only beside the history, for a run that moved files to the trash.
bool OffersRestore(const RunNews& news, const NotifyOptions& options, bool actions) {
  return actions && options.restoreRun && news.run > 0 && news.tally.filesTrashed > 0;
}

// The writes follow the signature "susssasa{sv}i" sent with Notify, one for one: name, replaced
// id, icon, summary, body, actions, hints, timeout. Changing one side alone makes the message
// malformed. Id 0 replaces no earlier notification, and timeout -1 leaves the display time to the
// service.
std::string NotifyBody(const RunNews& news, const NotifyOptions& options, bool actions) {
  auto words = [&](const Message& text) { return text.In(options.language); };
  dbus::Writer body;
  body.String("Quillsweep");
  body.Uint32(0);
  body.String("user-trash-full");
  body.String(words(NotificationSummary()));
  body.String(words(NotificationBody(news.tally)));
  std::vector<std::string> actionList;
  // The list is flat, key then label: with a restore offered it holds six strings, without one
  // four. With no actions the array goes out empty.
  if (actions)
    actionList = {"default", words(NotificationAction()), kActionHistory, words(NotificationAction())};
  if (OffersRestore(news, options, actions))
    actionList.insert(actionList.end(), {kActionRestore, words(NotificationRestoreAction())});
  body.StringArray(actionList);
  body.EmptyDictionary();
  body.Int32(-1);
  return body.bytes();
}

// The user's answer to notification id: the key of the action chosen ("default"
// for the notification itself), "" for none. Only the service's own connection speaks for it.
std::string WaitForChoice(SessionBus& bus, const std::string& owner, std::uint32_t id, int milliseconds) {
  // Counted from here, so the time already spent on the bus calls does not shorten the user's.
  const Deadline deadline(milliseconds);
  while (std::optional<dbus::Message> signal = bus.NextSignal(deadline)) {
    // A signal carries its sender's unique connection name, not the well-known one, hence the
    // comparison with owner.
    if (signal->sender != owner || signal->path != kPath || signal->interface != kInterface) continue;
    dbus::Reader in(signal->body, signal->bigEndian);
    if (signal->member == "ActionInvoked" && signal->signature == "us") {
      const std::uint32_t which = in.Uint32();
      const std::string key = in.String();
      // Both fields are read before failed() is asked. Signals may concern other programs'
      // notifications: with id 7, a choice made on 9 is passed over and the loop goes on.
      if (!in.failed() && which == id) return key;
    } else if (signal->member == "NotificationClosed" && signal->signature == "uu") {
      if (in.Uint32() == id && !in.failed()) return "";
    }
  }
  return "";
}

}  // namespace

// Root is refused even on its own bus: (0, 0) gives false, (1000, 1000) true, (1000, 1001) false.
bool MayOfferAction(uid_t runUser, uid_t busUser) { return runUser != 0 && runUser == busUser; }

NotifyOutcome SendRunNotification(const RunNews& news, const NotifyOptions& options) {
  const Deadline deadline(options.busMilliseconds);
  SessionBus::Opened opened = SessionBus::Connect(SessionBusAddresses(), deadline);
  if (!opened.bus) {
    switch (opened.failure) {
      case BusFailure::NotOurs: return NotifyOutcome::NotOurs;
      case BusFailure::NoAnswer: return NotifyOutcome::NoAnswer;
      case BusFailure::Refused: return NotifyOutcome::Refused;
      default: return NotifyOutcome::NoBus;
    }
  }
  SessionBus& bus = *opened.bus;

  // Asked first, so that no service is started by activation either.
  bool answered = false;
  const std::string owner = ServiceOwner(bus, deadline, answered);
  if (!answered) return NotifyOutcome::NoAnswer;
  if (owner.empty()) return NotifyOutcome::NoService;

  // The local conditions stand first, so GetCapabilities is not sent when one of them already
  // rules actions out.
  const bool actions = options.offerAction && options.openHistory &&
                       MayOfferAction(fs().GetUid(), bus.peerUid()) && OffersActions(bus, deadline);
  if (actions) {
    // Listened for before the call, so that no answer can come before we listen.
    dbus::Writer rule;
    rule.String(std::string("type='signal',sender='") + kService + "',path='" + kPath + "',interface='" + kInterface +
                "'");
    const std::optional<dbus::Message> matched = bus.Call(ToBus("AddMatch", "s", rule.bytes()), deadline);
    if (!matched) return NotifyOutcome::NoAnswer;
  }
  const std::optional<dbus::Message> shown =
      bus.Call(ToService("Notify", "susssasa{sv}i", NotifyBody(news, options, actions)), deadline);
  if (!shown) return NotifyOutcome::NoAnswer;
  if (shown->type != dbus::MessageType::MethodReturn || shown->signature != "u") return NotifyOutcome::Refused;
  if (!actions) return NotifyOutcome::Shown;
  dbus::Reader in(shown->body, shown->bigEndian);
  const std::uint32_t id = in.Uint32();
  // Without a readable id no answer could be matched to this notification, so there is nothing to
  // wait for.
  if (in.failed()) return NotifyOutcome::Shown;
  const std::string chosen = WaitForChoice(bus, owner, id, options.waitMilliseconds);
  // Only a key that was offered counts.
  if (chosen == kActionRestore && OffersRestore(news, options, actions)) {
    options.restoreRun(news.day, news.run);
    return NotifyOutcome::RestoreChosen;
  }
  // No choice, or a restore that was not offered, ends here. Past this line openHistory is set,
  // because actions required it.
  if (chosen != kActionHistory && chosen != "default") return NotifyOutcome::Shown;
  options.openHistory(news.day);
  return NotifyOutcome::ActionChosen;
}

NotifyOutcome NotifyAfterRun(AppContext& ctx, const RunNews& news, NotifyOptions options) {
  try {
    if (!ReadSwitch(ctx.store, kNotifySetting)) return NotifyOutcome::Off;
  } catch (const std::exception&) {
    return NotifyOutcome::Off;  // the run is over and logged; a store that fails now costs only the word
  }
  if (!WorthNotifying(news.tally)) return NotifyOutcome::NothingToSay;
  // The default launchers come together: a caller that gives its own openHistory but no restoreRun
  // gets no restore action.
  if (options.offerAction && !options.openHistory) {
    // The editor beside Quillrun: with a system install it is not in the program directory.
    std::string editor;
    try {
      editor = JoinPath(ExecutableDirectory(), "Quillconf");
    } catch (const QuillError&) {
      // SendRunNotification tests offerAction first, so the launchers built below with an empty
      // path are not called.
      options.offerAction = false;
    }
    options.openHistory = [editor](const std::string& day) {
      std::string program = editor, option = "--history", shownDay = day;
      char* argv[] = {program.data(), option.data(), shownDay.data(), nullptr};
      fs().Spawn(editor.c_str(), argv);
    };
    if (!options.restoreRun)
      options.restoreRun = [editor](const std::string& day, std::size_t run) {
        // For run 3 this starts Quillconf --history 2026-12-20 --restore-run 3.
        std::string program = editor, option = "--history", shownDay = day, restore = "--restore-run",
                    number = std::to_string(run);
        char* argv[] = {program.data(), option.data(), shownDay.data(), restore.data(), number.data(), nullptr};
        fs().Spawn(editor.c_str(), argv);
      };
  }
  return SendRunNotification(news, options);
}

}  // namespace quill
