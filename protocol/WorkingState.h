#pragma once

#include <cstdint>

namespace velmora {

// The controller's working states as report 41 carries them (byte kWorkingStateOffset).
enum class WorkingState : std::uint8_t {
    Idle = 0,
    ElevationTo45 = 1,
    PolarizationToTheory = 2,
    ElevationToTheory = 3,
    CoarseAzimuthInit = 4,
    CoarseAzimuthSearch = 5,
    CoarseAdjustElevation = 6,
    CoarseAzimuthDone = 7,
    CoarseElevationInit = 8,
    CoarseElevationSearch = 9,
    CoarseElevationDone = 10,
    FineAzimuthInit = 11,
    FineAzimuthSearch = 12,
    FineAzimuthDone = 13,
    FineElevationInit = 14,
    FineElevationSearch = 15,
    FineElevationDone = 16,
    ManualAzimuthCcw = 17,
    ManualAzimuthCw = 18,
    ManualElevationUp = 19,
    ManualElevationDown = 20,
    ManualPolarizationCcw = 21,
    ManualPolarizationCw = 22,
    HomingPolarization = 23,
    HomingAzimuth = 24,
    HomingElevation = 25,
    AzimuthZeroCompensation = 26,
    ElevationZeroCompensation = 27,
    PolarizationZeroCompensation = 28,
    Locked = 29,
    TrackingAgc = 30,
    IndirectAzimuth = 31,
    IndirectElevation = 32,
    IndirectPolarization = 33,
};

// The number of working states: every code from 0 to kWorkingStateCount - 1 has a text.
inline constexpr int kWorkingStateCount = 34;

}  // namespace velmora
