#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmora {

// A report of the antenna controller: "#tavix", the report type, eight data bytes and the low 8
// bits of the sum of bytes 0 to 14.
inline constexpr std::size_t kStatusFrameSize = 16;
using StatusFrame = std::array<std::uint8_t, kStatusFrameSize>;

inline constexpr std::string_view kStatusHeader = "#tavix";
inline constexpr std::uint8_t kStatusFrameStart = kStatusHeader[0];
inline constexpr std::size_t kReportTypeOffset = 6;
inline constexpr std::size_t kStatusChecksumOffset = 15;
// The data bytes, 7 to 14, between the type and the checksum.
inline constexpr std::size_t kStatusDataOffset = 7;
inline constexpr std::size_t kStatusDataSize = kStatusChecksumOffset - kStatusDataOffset;

// Where the reports keep their fields, as positions in the frame and in its text.
// The code of reports 10, 23 to 27, 31, 39 and 48 and the letter of reports 11 and 12.
inline constexpr std::size_t kStatusCodeOffset = kStatusDataOffset;
// Values (angles, signal level, pitch, compass and compensation readings): six characters.
inline constexpr std::size_t kValueOffset = kStatusDataOffset;
inline constexpr std::size_t kValueLength = 6;
// Report 11: the position DDD.dd after the hemisphere letter.
inline constexpr std::size_t kOrbitDigitsOffset = kStatusDataOffset + 1;
inline constexpr std::size_t kOrbitDigitsLength = 6;
// Report 13: the beacon frequency DDDD.ddd from kStatusDataOffset.
inline constexpr std::size_t kBeaconFrequencyLength = 8;
// Reports 14 and 15: the longitude and the latitude from kStatusDataOffset.
inline constexpr std::size_t kCoordinateLength = 7;
// Report 41: the working-state code (see WorkingState).
inline constexpr std::size_t kWorkingStateOffset = kStatusDataOffset + 1;
// Report 39 with the out-of-range events: the rotation in whole degrees, three digits.
inline constexpr std::size_t kRotationOffset = kStatusDataOffset + 1;
inline constexpr std::size_t kRotationLength = 3;

// The report types in use (byte 6). Every other value is ignored by the decoder.
enum class ReportType : std::uint8_t {
    SatelliteNumber = 10,
    OrbitPosition = 11,
    PolarizationMode = 12,
    BeaconFrequency = 13,
    Longitude = 14,
    Latitude = 15,
    TargetAzimuth = 16,
    TargetElevation = 17,
    TargetPolarization = 18,
    CurrentAzimuth = 19,
    CurrentElevation = 20,
    CurrentPolarization = 21,
    SignalLevel = 22,
    LockState = 23,
    InclinometerLink = 24,
    BeaconReceiverLink = 25,
    GpsFix = 26,
    CompassLink = 27,
    CompassPitch = 28,
    InclinometerPitch = 29,
    CompassRoll = 30,
    BeaconFrequencyFault = 31,
    AzimuthCompensation = 33,
    ElevationCompensation = 36,
    PolarizationCompensation = 38,
    CommandEvent = 39,
    CompassHeading = 40,
    WorkingState = 41,
    CompassMode = 48,
};

// The type's name as written above ("CurrentAzimuth"); nullptr for a value that is no type in use.
const char* ReportTypeName(std::uint8_t type);

// The frame's text: its bytes from byte 0 up to, not including, the first zero byte (all 16 when
// there is none). The view points into `frame`.
std::string_view FrameText(const StatusFrame& frame);

// The low 8 bits of the sum of bytes 0 to 14.
std::uint8_t StatusChecksum(const StatusFrame& frame);

// True when "#tavix" occurs somewhere in the frame's text and byte 15 is the checksum.
bool ValidateFrame(const StatusFrame& frame);

// A report as the controller sends it: "#tavix", `type`, the first eight bytes of `data` as the
// data bytes (zero bytes where `data` is shorter) and the checksum. For the simulator, tests and
// tools.
StatusFrame BuildStatusFrame(std::uint8_t type, std::string_view data);

}  // namespace velmora
