#pragma once
// Names in the settings store that more than one part of the system reads,
// and the window settings with their defaults and ranges, so that Quillrun,
// Quillconf and the start-up conversions agree on them.
namespace quill {

inline constexpr char kAppName[] = "Quillsweep";
inline constexpr char kSystemSection[] = "System";
inline constexpr char kProtectedNamesSection[] = "NonFilenames";

// A whole number from 0 to maximum in section "System".
struct RangeSetting {
  const char* key;
  int defaultValue;
  int maximum;
};
inline constexpr RangeSetting kLeftSetting{"Left", 4, 100};         // percent of the screen width
inline constexpr RangeSetting kTopSetting{"Top", 6, 100};           // percent of the screen height
inline constexpr RangeSetting kWaitTimeSetting{"WaitTime", 0, 120};  // seconds of countdown

}  // namespace quill
