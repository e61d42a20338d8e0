/*
 * Answers which page controls show a given antenna field, by a linear search through a constant
 * table. The result is a view into that table, which has static storage, so callers may keep it
 * and nothing is allocated.
 */
#include "app/window/FieldControlTable.h"

#include <array>

#include "resources/ControlIds.h"

namespace velmora {
namespace {

namespace status = ctl::status;
namespace manual = ctl::manual;
namespace settings = ctl::settings;

// The array has room for two controls and count says how many are real, so the unused slot of a
// one-control row never reaches a caller. Keep count equal to the controls listed; a third one
// needs a larger array.
struct FieldRow {
    AntennaField field;
    std::array<FieldControl, 2> controls;
    std::size_t count;
};

// S, M and T pair an id with the Status, Manual or Settings page, as a control is looked up by
// both.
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
    {AntennaField::SatelliteName, {S(status::kSatNameField)}, 1},
    {AntennaField::OrbitPosition, {S(status::kOrbitField)}, 1},
    {AntennaField::PolarizationMode, {S(status::kPolarizationField)}, 1},
    {AntennaField::BeaconFrequency, {S(status::kFrequencyField)}, 1},
    {AntennaField::Longitude, {S(status::kLongitudeField)}, 1},
    {AntennaField::Latitude, {S(status::kLatitudeField)}, 1},
    {AntennaField::TargetAzimuth, {S(status::kTargetAzimuthField)}, 1},
    {AntennaField::TargetElevation, {S(status::kTargetElevationField)}, 1},
    {AntennaField::TargetPolarization, {S(status::kTargetPolarizationField)}, 1},
    {AntennaField::CurrentAzimuth, {S(status::kCurrentAzimuthField), M(manual::kAzimuthField)}, 2},
    {AntennaField::CurrentElevation,
     {S(status::kCurrentElevationField), M(manual::kElevationField)},
     2},
    {AntennaField::CurrentPolarization,
     {S(status::kCurrentPolarizationField), M(manual::kPolarizationField)},
     2},
    {AntennaField::SignalLevel, {S(status::kSignalField), M(manual::kSignalField)}, 2},
    {AntennaField::CompassRoll, {T(settings::kRollField)}, 1},
    {AntennaField::AzimuthCompensation, {T(settings::kAzimuthCompensationField)}, 1},
    {AntennaField::ElevationCompensation, {T(settings::kElevationCompensationField)}, 1},
    {AntennaField::PolarizationCompensation, {T(settings::kPolarizationCompensationField)}, 1},
    {AntennaField::CompassHeading, {T(settings::kHeadingField)}, 1},
};

}  // namespace

std::span<const FieldControl> ControlsOfField(AntennaField field) {
    for (const FieldRow& row : kRows) {
        // Rows are matched by value, so their order is free. CurrentAzimuth yields two controls,
        // SatelliteName one.
        if (row.field == field) {
            return {row.controls.data(), row.count};
        }
    }
    // A field without a row gives an empty span, and a loop over it does nothing.
    return {};
}

}  // namespace velmora
