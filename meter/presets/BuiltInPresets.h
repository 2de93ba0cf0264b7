#pragma once
// The 29 built-in presets of broadcast, film, gaming and streaming delivery standards (28 and
// DEFAULT), as fixed data: what each preset writes into the targets, colour thresholds, gate,
// unit, alert thresholds and DIAL settings. The preset menu applies them (ApplyPreset in
// PresetApplication.cpp); the item texts of the menu are listed with them.
//
// Preset ids are PresetIndex values: 0..13 and 24..38 built-in, 14..23 the legacy custom
// presets of earlier versions, 500 + N the user preset file N; every other id names no preset.
//
// Constant static data; any thread.
#include <cstdint>

struct BuiltInPreset {
  int32_t id;
  const char* label;       // row text of the menu
  const char* shortLabel;  // text on the closed button
  double loudnessTarget;       // LoudnessTarget (17)
  double colorThresholdBlue;   // LoudnessColorThresholdBlue (10)
  double colorThresholdGray;   // LoudnessColorThresholdGray (11)
  double truePeakMax;          // TruePeakMaxTarget (13)
  double relativeGate;         // RelativeGateLu (14): -10 (IntegratedGate 2) or -8 (1)
  double lkfsUnit;             // LkfsUnit (15): 0 LUFS, 1 LKFS
  double colorTransition;      // LoudnessColorTransition (12)
  double shortTermAlertMax;    // ShortTermAlertMax (34) and ShortTermMaxAlertMax (33)
  double dynamicRangeTarget;   // DynamicRangeTarget (77)
  double integratedAlertMax;   // IntegratedAlertMax (36)
  double integratedAlertMin;   // IntegratedAlertMin (37)
  double integratedDialAlertMax;  // IntegratedDialAlertMax (92)
  double plrAlertMax;          // PlrAlertMax (42)
  bool dialReadouts;           // DialReadouts (90)
  bool dialRelativeGate;       // DialGate (98) 1 = DIAL-RELATIVE
};

inline constexpr int kDefaultPresetId = 29;
inline constexpr int kFirstLegacyPresetId = 14;
inline constexpr int kLastLegacyPresetId = 23;
inline constexpr int kFirstUserPresetId = 500;
inline constexpr int kLastUserPresetId = 999;
inline constexpr int kBuiltInPresetCount = 29;

// The presets in menu order: DEFAULT, the ten of "FILM - TV - GAMING", the eighteen of
// "ONLINE STREAMING".
const BuiltInPreset* BuiltInPresets();
// Number of presets in the group "FILM - TV - GAMING" (they follow DEFAULT).
inline constexpr int kFilmTvGamingPresetCount = 10;

// The preset of id, or null when id is no built-in preset.
const BuiltInPreset* FindBuiltInPreset(int id);
inline bool IsLegacyPresetId(int id) { return id >= kFirstLegacyPresetId && id <= kLastLegacyPresetId; }
inline bool IsUserPresetId(int id) { return id >= kFirstUserPresetId && id <= kLastUserPresetId; }
