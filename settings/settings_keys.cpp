/*
 * Converts between the store's texts and typed numbers and switches of this system's own section.
 * Reading never fails on a bad text: it falls back to the default or to off, and numbers are
 * brought into range then, not when written.
 */
#include "settings/settings_keys.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/text_chars.h"
#include "settings/settings_store.h"

namespace quill {

namespace {

// A decimal number with optional sign and surrounding blanks; nullopt otherwise.
std::optional<double> ParseDecimal(const std::string& text) {
  std::string_view t = TrimBlanks(text, kTabBlank);
  // from_chars takes a minus sign but no plus, so the plus is removed first.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  double value = 0;
  // from_chars ignores the locale, which Qt sets from the environment.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::fixed);
  // The whole text must be used up: "12x" and "1e2" are refused, as are "inf" and "nan".
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

constexpr char kOn[] = "1";
constexpr char kOff[] = "0";

}  // namespace

double ReadRangeSetting(SettingsStore& store, const RangeSetting& setting) {
  const std::string text = store.ReadSetting(kAppName, kSystemSection, setting.key, "");
  std::optional<double> value;
  if (setting.kind == NumberKind::Decimal) {
    value = ParseDecimal(text);
  } else if (const std::optional<int> whole = ParseStoredInt(text)) {
    value = *whole;
  }
  // For Left, "130.5" gives 100, "-3" gives 0, and "abc" or a missing key gives 4.
  return value ? std::clamp(*value, 0.0, double(setting.maximum)) : setting.defaultValue;
}

void WriteRangeSetting(SettingsStore& store, const RangeSetting& setting, int value) {
  store.WriteSetting(kAppName, kSystemSection, setting.key, std::to_string(value));
}

bool ReadSwitch(SettingsStore& store, const SwitchSetting& setting) {
  return store.ReadSetting(kAppName, kSystemSection, setting.key, kOff) == kOn;
}

void WriteSwitch(SettingsStore& store, const SwitchSetting& setting, bool on) {
  // A missing key reads as off, so turning it off writes nothing; any stored text other than "0"
  // is overwritten.
  if (on || store.ReadSetting(kAppName, kSystemSection, setting.key, kOff) != kOff)
    store.WriteSetting(kAppName, kSystemSection, setting.key, on ? kOn : kOff);
}

}  // namespace quill
