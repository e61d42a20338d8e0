/*
 * Moves three antenna axes towards commanded angles in time steps supplied by the caller. MoveTo()
 * records a target and a rate, and Step() and Stow() go through it; nothing changes position until
 * Advance() runs. Targets are wrapped or clamped on entry, so the motion code needs no limit
 * checks of its own. Azimuth is handled as a circle throughout, the other two axes as straight
 * ranges.
 */
#include "tools/antsim/AntennaModel.h"

#include <algorithm>
#include <cmath>

namespace velmora::antsim {
namespace {

constexpr Axis kAxes[kAxisCount] = {Axis::Azimuth, Axis::Elevation, Axis::Polarization};

// Closer than this an axis counts as arrived; encoders resolve about a hundredth of a degree.
constexpr double kArrivedDegrees = 1e-6;

}  // namespace

const AntennaModel::AxisLimits& AntennaModel::Limits(Axis axis) {
    switch (axis) {
        case Axis::Azimuth:
            return kAzimuth;
        case Axis::Elevation:
            return kElevation;
        case Axis::Polarization:
            break;
    }
    return kPolarization;
}

AntennaModel::AntennaModel() {
    for (Axis axis : kAxes) {
        position_[Index(axis)] = Limits(axis).stow;
        commanded_[Index(axis)] = Limits(axis).stow;
        rate_[Index(axis)] = Limits(axis).slewRate;
    }
}

double AntennaModel::WrapAzimuth(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) {
        wrapped += 360.0;
    }
    // Adding 360 to a tiny negative remainder can round to exactly 360, which must become 0 to
    // keep the result below 360.
    return wrapped >= 360.0 ? 0.0 : wrapped;
}

double AntennaModel::AzimuthDifference(double from, double to) {
    double difference = WrapAzimuth(to) - WrapAzimuth(from);
    // From 350 to 10 the raw difference is -340, which becomes +20, the short way through north.
    // An exact half turn keeps its sign.
    if (difference > 180.0) {
        difference -= 360.0;
    } else if (difference < -180.0) {
        difference += 360.0;
    }
    return difference;
}

void AntennaModel::MoveTo(Axis axis, double degrees, double rate) {
    const AxisLimits& limits = Limits(axis);
    const int i = Index(axis);
    commanded_[i] = axis == Axis::Azimuth ? WrapAzimuth(degrees)
                                          : std::clamp(degrees, limits.minimum, limits.maximum);
    rate_[i] = rate > 0.0 ? std::min(rate, limits.slewRate) : limits.slewRate;
}

void AntennaModel::Step(Axis axis, double delta) {
    // The step counts from the actual position, so steps given during motion don't add up: +5 at
    // 10 targets 15, and another +5 at 12 targets 17, not 20.
    MoveTo(axis, Position(axis) + delta);
}

void AntennaModel::Stop() {
    commanded_ = position_;
}

void AntennaModel::Stow() {
    for (Axis axis : kAxes) {
        MoveTo(axis, Limits(axis).stow);
    }
}

void AntennaModel::Advance(double seconds) {
    for (Axis axis : kAxes) {
        const int i = Index(axis);
        const double remaining = axis == Axis::Azimuth
                                     ? AzimuthDifference(position_[i], commanded_[i])
                                     : commanded_[i] - position_[i];
        const double reach = rate_[i] * std::max(seconds, 0.0);
        if (std::fabs(remaining) <= reach) {
            // Copying the target prevents overshoot and leaves the two values identical, which the
            // exact comparison in IsStowed() relies on.
            position_[i] = commanded_[i];
        } else {
            const double moved = position_[i] + std::copysign(reach, remaining);
            // A step across north needs wrapping again: 359.9 plus 0.2 gives 0.1.
            position_[i] = axis == Axis::Azimuth ? WrapAzimuth(moved) : moved;
        }
    }
}

bool AntennaModel::IsMoving(Axis axis) const {
    const int i = Index(axis);
    const double remaining = axis == Axis::Azimuth ? AzimuthDifference(position_[i], commanded_[i])
                                                   : commanded_[i] - position_[i];
    return std::fabs(remaining) > kArrivedDegrees;
}

bool AntennaModel::IsMoving() const {
    return std::any_of(std::begin(kAxes), std::end(kAxes),
                       [this](Axis axis) { return IsMoving(axis); });
}

bool AntennaModel::IsStowed() const {
    return std::all_of(std::begin(kAxes), std::end(kAxes), [this](Axis axis) {
        return !IsMoving(axis) && position_[Index(axis)] == Limits(axis).stow;
    });
}

}  // namespace velmora::antsim
