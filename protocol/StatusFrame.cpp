/*
 * Builds the 16-byte status reports and checks and reads received ones. The builder fills a zeroed
 * frame and computes the checksum last; validation recomputes it through the same function, so
 * both cover the same bytes. Text is read as a view into the caller's frame, which must outlive
 * it. No state is kept between calls.
 */
#include "protocol/StatusFrame.h"

#include <algorithm>

#include "protocol/Checksum.h"

namespace velmora {
namespace {

struct ReportTypeInfo {
    ReportType type;
    const char* name;
};

// Searched from the front, so row order carries no meaning. A type added to ReportType needs a row
// here, or its name comes back as nullptr.
constexpr ReportTypeInfo kReportTypes[] = {
    {ReportType::SatelliteNumber, "SatelliteNumber"},
    {ReportType::OrbitPosition, "OrbitPosition"},
    {ReportType::PolarizationMode, "PolarizationMode"},
    {ReportType::BeaconFrequency, "BeaconFrequency"},
    {ReportType::Longitude, "Longitude"},
    {ReportType::Latitude, "Latitude"},
    {ReportType::TargetAzimuth, "TargetAzimuth"},
    {ReportType::TargetElevation, "TargetElevation"},
    {ReportType::TargetPolarization, "TargetPolarization"},
    {ReportType::CurrentAzimuth, "CurrentAzimuth"},
    {ReportType::CurrentElevation, "CurrentElevation"},
    {ReportType::CurrentPolarization, "CurrentPolarization"},
    {ReportType::SignalLevel, "SignalLevel"},
    {ReportType::LockState, "LockState"},
    {ReportType::InclinometerLink, "InclinometerLink"},
    {ReportType::BeaconReceiverLink, "BeaconReceiverLink"},
    {ReportType::GpsFix, "GpsFix"},
    {ReportType::CompassLink, "CompassLink"},
    {ReportType::CompassPitch, "CompassPitch"},
    {ReportType::InclinometerPitch, "InclinometerPitch"},
    {ReportType::CompassRoll, "CompassRoll"},
    {ReportType::BeaconFrequencyFault, "BeaconFrequencyFault"},
    {ReportType::AzimuthCompensation, "AzimuthCompensation"},
    {ReportType::ElevationCompensation, "ElevationCompensation"},
    {ReportType::PolarizationCompensation, "PolarizationCompensation"},
    {ReportType::CommandEvent, "CommandEvent"},
    {ReportType::CompassHeading, "CompassHeading"},
    {ReportType::WorkingState, "WorkingState"},
    {ReportType::CompassMode, "CompassMode"},
};

}  // namespace

// Takes the raw byte because a received type need not be an enumerator: 32 has no row and gives
// nullptr.
const char* ReportTypeName(std::uint8_t type) {
    for (const ReportTypeInfo& info : kReportTypes) {
        if (static_cast<std::uint8_t>(info.type) == type) {
            return info.name;
        }
    }
    return nullptr;
}

std::string_view FrameText(const StatusFrame& frame) {
    // Without a zero byte the search ends at frame.end(), and the text is all 16 bytes, checksum
    // included.
    const auto end = std::find(frame.begin(), frame.end(), std::uint8_t{0});
    return {reinterpret_cast<const char*>(frame.data()),
            static_cast<std::size_t>(end - frame.begin())};
}

std::uint8_t StatusChecksum(const StatusFrame& frame) {
    // The checksum's offset doubles as the length: 15 bytes, 0 to 14, so the checksum never covers
    // itself.
    return Checksum(frame.data(), kStatusChecksumOffset);
}

bool ValidateFrame(const StatusFrame& frame) {
    // The header may stand anywhere in the text, but a zero byte before its end cuts it off.
    return FrameText(frame).find(kStatusHeader) != std::string_view::npos &&
           frame[kStatusChecksumOffset] == StatusChecksum(frame);
}

StatusFrame BuildStatusFrame(std::uint8_t type, std::string_view data) {
    StatusFrame frame{};
    std::copy(kStatusHeader.begin(), kStatusHeader.end(), frame.begin());
    frame[kReportTypeOffset] = type;
    // Longer data is cut at eight bytes, which keeps the copy off the checksum byte.
    const std::size_t copied = std::min(data.size(), kStatusDataSize);
    std::copy_n(data.begin(), copied, frame.begin() + kStatusDataOffset);
    // Must come after type and data are in place. Type 10 with data "5" sums to 591 + 10 + 53 =
    // 654, so byte 15 becomes 142.
    frame[kStatusChecksumOffset] = StatusChecksum(frame);
    return frame;
}

}  // namespace velmora
