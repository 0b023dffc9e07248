#pragma once
// Every name of the settings store that the system reads or writes, with the
// type, default and range of each value, and the typed readers that Quillrun,
// Quillconf and the start-up conversions all use, so that they agree on them.
// Nothing else types out an application, section or key.
#include <string>

namespace quill {

class SettingsStore;

// ---- applications ----
inline constexpr char kAppName[] = "Quillsweep";
inline constexpr char kPredecessorApp[] = "Ombrevane";  // the one program this system was split from
inline constexpr char kSiblingApp[] = "Halloquist";     // the other half of that split

// ---- sections ----
inline constexpr char kSystemSection[] = "System";
inline constexpr char kFoldersSection[] = "Folders";  // programs as texts, up to 1.66
inline constexpr char kProtectedNamesSection[] = "NonFilenames";  // name -> the user's reason

// ---- the version keys of section "System" ----
// Each application's version x 100 as decimal text, under the one-character
// NUL name (stored as the empty key); the predecessor kept its own under "Version".
inline const std::string kVersionKey(1, '\0');
inline constexpr char kPredecessorVersionKey[] = "Version";

// ---- the window and the run, section "System" ----
// A number from 0 to maximum. Decimal: a fraction is kept (a percentage of the
// screen); Whole: a whole number only. A text that is not a number of its kind
// gives the default; a number outside the range is brought to its nearer end.
enum class NumberKind { Decimal, Whole };
struct RangeSetting {
  const char* key;
  NumberKind kind;
  int defaultValue;
  int maximum;
};
inline constexpr RangeSetting kLeftSetting{"Left", NumberKind::Decimal, 4, 100};      // percent of the screen width
inline constexpr RangeSetting kTopSetting{"Top", NumberKind::Decimal, 6, 100};        // percent of the screen height
inline constexpr RangeSetting kWaitTimeSetting{"WaitTime", NumberKind::Whole, 0, 120};  // seconds of countdown
// Threads that delete a folder's selected files at once (0 and 1: one, in
// turn); never more than the CPUs. The log keeps its order either way.
inline constexpr RangeSetting kDeleteWorkersSetting{"DeleteWorkers", NumberKind::Whole, 4, 8};
// The sibling's own window settings, which the split of the predecessor writes.
inline constexpr RangeSetting kSiblingLeftSetting{"Left", NumberKind::Decimal, 24, 100};
inline constexpr RangeSetting kSiblingTopSetting{"Top", NumberKind::Decimal, 6, 100};
inline constexpr RangeSetting kSiblingWaitTimeSetting{"WaitTime", NumberKind::Whole, 0, 120};

// On when stored as "1"; anything else, or no key, is off.
struct SwitchSetting {
  const char* key;
};
inline constexpr SwitchSetting kUseTrashSetting{"UseTrash"};  // files go to the trash instead of being deleted
inline constexpr SwitchSetting kNotifySetting{"Notify"};      // a notification after a run

// This system's value of setting in section "System", by the rule above.
double ReadRangeSetting(SettingsStore& store, const RangeSetting& setting);
void WriteRangeSetting(SettingsStore& store, const RangeSetting& setting, int value);
bool ReadSwitch(SettingsStore& store, const SwitchSetting& setting);
// A switch never turned on leaves the store without its key, as it was.
void WriteSwitch(SettingsStore& store, const SwitchSetting& setting, bool on);

}  // namespace quill
