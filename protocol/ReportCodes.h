#pragma once

#include <cstdint>

namespace velmora {

// The codes that reports carry in their code byte (kStatusCodeOffset). The decoder reads a code
// byte as a signed 8-bit value, so bytes 128 to 255 match none of them.

// Report 23 (LockState).
enum class LockCode : std::uint8_t {
    Unlocked = 1,
    SearchFailed = 2,
    Locked = 3,
    HardwareError = 4,
};

// Reports 24 to 27 (links and GPS fix): Failure, and any other code is normal.
enum class LinkCode : std::uint8_t {
    Normal = 0,
    Failure = 1,
};

// Report 31 (BeaconFrequencyFault).
enum class BeaconFaultCode : std::uint8_t {
    SettingFailed = 1,
    InvalidFrequency = 3,
};

// Report 48 (CompassMode), read as a character of the frame's text.
enum class CompassModeCode : std::uint8_t {
    Enabled = 1,
    Disabled = 2,
};

// Report 39 (CommandEvent): the controller's acknowledgement of each command and its events.
enum class EventCode : std::uint8_t {
    AutoSearchReceived = 2,
    StopReceived = 3,
    StowReceived = 4,
    AzimuthCwReceived = 5,
    AzimuthCcwReceived = 6,
    ElevationUpReceived = 7,
    ElevationDownReceived = 8,
    PolarizationCwReceived = 9,
    PolarizationCcwReceived = 10,
    ChecksumError = 11,
    SetLocationReceived = 12,
    SetAzimuthOffsetReceived = 13,
    SetElevationOffsetReceived = 14,
    SetPolarizationOffsetReceived = 15,
    // The rotation needed, in whole degrees, follows as three digits at kRotationOffset.
    OutOfRangeCw = 16,
    OutOfRangeCcw = 17,
    CompassCalStartReceived = 18,
    CompassCalEndReceived = 19,
    SearchTargetReceived = 20,
    CompassCalibrationPrompt = 21,
    CompassCalibrated = 22,
    CompassEnabled = 23,
    CompassDisabled = 24,
};

}  // namespace velmora
