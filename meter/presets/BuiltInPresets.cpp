/*
 * Holds the preset table and hands out pointers into it, either to the first row for walking the
 * menu order or to the row with a given id. The rows are static, so the pointers stay valid for
 * the life of the program and must not be freed. Fields are filled by position, so a new field in
 * the struct has to be added at the same place in each row. Rows with DIAL readouts on carry their
 * limit in integratedDialAlertMax and 30 in integratedAlertMax; the others, apart from DEFAULT, do
 * the reverse.
 */
#include "meter/presets/BuiltInPresets.h"

namespace {

// id, label, short label, target, blue, gray, true peak, gate, unit, transition, short-term
// alert max, DR target, integrated alert max, integrated alert min, integrated DIAL alert max,
// PLR alert max, DIAL readouts, DIAL-relative gate.
constexpr BuiltInPreset kPresets[kBuiltInPresetCount] = {
    {29, "    DEFAULT", "DEFAULT", -23, -23, -70, -1, -10, 0, 0, 30, 16, 30, -70, 30, 100, false, false},
    // FILM - TV - GAMING
    {0, "ITU-R BS.1770-4", "BS.1770-4", -24, -24, -70, -2, -10, 1, 0, 30, 16, -24, -70, 30, 100, false, false},
    {1, "EBU R128", "EBU R128", -23, -23, -70, -1, -10, 0, 0, 30, 16, -23, -70, 30, 100, false, false},
    {13, "EBU R128 S1", "EBU S1", -23, -23, -70, -1, -10, 0, 0, -18, 16, -23, -70, 30, 100, false, false},
    {2, "ATSC A/85", "ATSC A/85", -24, -24, -70, -2, -10, 1, 0, 30, 16, -24, -70, 30, 100, false, false},
    {38, "ATSC A/85 DIAL", "ATSC A/85 DIAL", -24, -24, -70, -2, -10, 1, 0, 30, 16, 30, -70, -24, 100, true, false},
    {3, "OP-59", "OP-59", -24, -24, -70, -2, -10, 1, 0, 30, 16, -24, -70, 30, 100, false, false},
    {4, "ARIB TR-B32", "ARIB TR-B32", -24, -24, -70, -1, -10, 1, 0, 30, 16, -24, -70, 30, 100, false, false},
    {5, "AGCOM 219/09/CSP", "AGCOM 219/09/CSP", -24, -24, -70, -2, -8, 0, 0, 30, 16, -24, -70, 30, 100, false, false},
    {11, "ASWG-R001 HOME", "ASWG HOME", -24, -24, -70, -1, -10, 0, 1, 30, 16, -24, -70, 30, 100, false, false},
    {12, "ASWG-R001 PORTABLE", "ASWG PORT", -18, -18, -70, -1, -10, 0, 1, 30, 12, -18, -70, 30, 100, false, false},
    // ONLINE STREAMING
    {36, "ITU-R BS.1770-1 DIAL", "1770-1 DI", -27, -27, -70, -2, -10, 1, 2, 30, 16, 30, -70, -27, 100, true, false},
    {37, "ITU-R BS.1770-2 DIAL", "1770-2 DI", -27, -27, -70, -2, -10, 1, 2, 30, 16, 30, -70, -27, 100, true, true},
    {6, "AES STREAMING", "AES STREAMING", -18, -16, -20, -1, -10, 0, 0, 30, 10, -16, -20, 30, 100, false, false},
    {35, "AES SHORT FORM", "AES SHORT", -18, -16, -20, -1, -10, 0, 0, -13, 10, -16, -20, 30, 100, false, false},
    {7, "SPOTIFY", "SPOTIFY", -14, -14, -70, -1, -10, 0, 2, 30, 8, -14, -70, 30, 100, false, false},
    {25, "SPOTIFY LOUD", "SPOTIFY LOUD", -11, -11, -70, -2, -10, 0, 2, 30, 6, -11, -70, 30, 100, false, false},
    {8, "YOUTUBE", "YOUTUBE", -14, -14, -70, -1, -10, 0, 2, 30, 8, -14, -70, 30, 100, false, false},
    {9, "APPLE MUSIC", "APPLE MUSIC", -16, -16, -70, -1, -10, 0, 1, 30, 8, -16, -70, 30, 100, false, false},
    {24, "APPLE PODCAST", "APPLE PODCAST", -16, -16, -70, -1, -10, 0, 1, 30, 10, -16, -70, 30, 100, false, false},
    {10, "TIDAL", "TIDAL", -14, -14, -70, -1, -10, 0, 2, 30, 8, -14, -70, 30, 100, false, false},
    {30, "DEEZER", "DEEZER", -15, -15, -70, -1, -10, 0, 2, 30, 8, -15, -70, 30, 100, false, false},
    {28, "NETFLIX", "NETFLIX", -27, -27, -70, -2, -10, 1, 2, 30, 16, 30, -70, -27, 100, true, false},
    {31, "HBO", "HBO", -27, -27, -70, -2, -10, 1, 2, 30, 16, 30, -70, -27, 100, true, false},
    {32, "DISNEY+", "DISNEY+", -27, -27, -70, -2, -10, 1, 2, 30, 16, 30, -70, -27, 100, true, false},
    {26, "AMAZON MUSIC", "AMAZ MUSIC", -14, -14, -70, -2, -10, 0, 0, 30, 8, -14, -19, 30, 100, false, false},
    {27, "AMAZON ALEXA", "AMAZ ALEXA", -14, -14, -70, -2, -10, 0, 0, 30, 10, -14, -19, 30, 100, false, false},
    {33, "EBU R128 S2", "EBU S2", -18, -18, -70, -1, -10, 0, 2, 30, 10, -18, -70, 30, 100, false, false},
    {34, "EBU R128 S2 MUSIC", "EBU S2 MUSIC", -16, -16, -70, -1, -10, 0, 2, 30, 15, -16, -70, 30, 15, false, false},
};

}  // namespace

// The result carries no length: walk exactly kBuiltInPresetCount rows. DEFAULT is row 0, the film
// group rows 1 to 10 and the streaming group rows 11 to 28.
const BuiltInPreset* BuiltInPresets() { return kPresets; }

const BuiltInPreset* FindBuiltInPreset(int id) {
  // Ids aren't row numbers, hence the search: id 13 is found in row 3. The first match wins, so a
  // second row with the same id could not be reached.
  for (const BuiltInPreset& p : kPresets)
    if (p.id == id) return &p;
  // Legacy and user ids end here too, for example 14 or 500, so test the result before using it.
  return nullptr;
}
