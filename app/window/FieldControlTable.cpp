#include "app/window/FieldControlTable.h"

#include <array>

namespace velmora {
namespace {

struct FieldRow {
    AntennaField field;
    std::array<FieldControl, 2> controls;
    std::size_t count;
};

constexpr FieldControl S(int id) {
    return {PageIndex::Status, id};
}
constexpr FieldControl M(int id) {
    return {PageIndex::Manual, id};
}
constexpr FieldControl T(int id) {
    return {PageIndex::Settings, id};
}

// Where each field of the antenna status is shown.
constexpr FieldRow kRows[] = {
    {AntennaField::SatelliteName, {S(1008)}, 1},
    {AntennaField::OrbitPosition, {S(1010)}, 1},
    {AntennaField::PolarizationMode, {S(1009)}, 1},
    {AntennaField::BeaconFrequency, {S(1011)}, 1},
    {AntennaField::Longitude, {S(1016)}, 1},
    {AntennaField::Latitude, {S(1144)}, 1},
    {AntennaField::TargetAzimuth, {S(1147)}, 1},
    {AntennaField::TargetElevation, {S(1026)}, 1},
    {AntennaField::TargetPolarization, {S(1027)}, 1},
    {AntennaField::CurrentAzimuth, {S(1145), M(1147)}, 2},
    {AntennaField::CurrentElevation, {S(1019), M(1026)}, 2},
    {AntennaField::CurrentPolarization, {S(1146), M(1027)}, 2},
    {AntennaField::SignalLevel, {S(1028), M(1315)}, 2},
    {AntennaField::CompassRoll, {T(1036)}, 1},
    {AntennaField::AzimuthCompensation, {T(1034)}, 1},
    {AntennaField::ElevationCompensation, {T(1035)}, 1},
    {AntennaField::PolarizationCompensation, {T(1037)}, 1},
    {AntennaField::CompassHeading, {T(1425)}, 1},
};

}  // namespace

std::span<const FieldControl> ControlsOfField(AntennaField field) {
    for (const FieldRow& row : kRows) {
        if (row.field == field) {
            return {row.controls.data(), row.count};
        }
    }
    return {};
}

}  // namespace velmora
