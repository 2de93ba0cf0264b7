#pragma once
// dB floors and conversions shared by the engine and the exporters.
#include <cmath>

// Four doubles: the amplitude and loudness floors in dB and as linear values. The engine holds
// one set to -120 dB; a default-constructed converter has the wider floors -200 / -100 dB.
// Plain data, no locking: each owner uses its own converter.
struct LevelConverter {
  double amplitudeFloorDb = -200.0;
  double loudnessFloorDb = -100.0;
  double amplitudeFloor = 1e-10;
  double powerFloor = 1e-10;

  // Returns 10^(db / 10) when db lies above loudnessFloorDb, else 0. Any thread.
  double DbToPower(double db) const { return db > loudnessFloorDb ? std::pow(10.0, db / 10.0) : 0.0; }

  // Returns 10 log10(power) when power lies above powerFloor, else loudnessFloorDb. Any thread.
  double PowerToDb(double power) const { return power > powerFloor ? 10.0 * std::log10(power) : loudnessFloorDb; }

  // Stores db as the amplitude floor and 10^(db / 20) as its linear value.
  void SetAmplitudeFloor(double db) {
    amplitudeFloorDb = db;
    amplitudeFloor = std::pow(10.0, db / 20.0);
  }

  // Stores db as the loudness floor and 10^(db / 10) as the power floor.
  void SetLoudnessFloor(double db) {
    loudnessFloorDb = db;
    powerFloor = std::pow(10.0, db / 10.0);
  }
};
