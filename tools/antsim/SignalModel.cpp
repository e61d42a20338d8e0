/*
 * Computes the receiver voltage from how far the antenna points off the beacon: the angle gives a
 * relative power, a wrong polarization lowers it, and the result in decibels is mapped to volts.
 */
#include "tools/antsim/SignalModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::antsim {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;
// Cross-polar isolation of the panel: a plane turned by 90 degrees still leaks this much power.
constexpr double kCrossPolarFloor = 0.003;

}  // namespace

double SignalModel::Separation(double azimuth1, double elevation1, double azimuth2,
                               double elevation2) {
    const double cosine = std::sin(elevation1 * kDegree) * std::sin(elevation2 * kDegree) +
                          std::cos(elevation1 * kDegree) * std::cos(elevation2 * kDegree) *
                              std::cos((azimuth1 - azimuth2) * kDegree);
    // Rounding can push the cosine just past 1 for equal directions, where acos would give NaN.
    return std::acos(std::clamp(cosine, -1.0, 1.0)) / kDegree;
}

double SignalModel::Level(double azimuth, double elevation, double polarization,
                          const BeaconDirection& beacon) {
    if (!beacon.present) {
        return kNoiseFloorVolts;
    }
    const double offAxis = Separation(azimuth, elevation, beacon.azimuth, beacon.elevation);
    // At 1.1 degrees, half the beam width, this gives 0.5.
    double power =
        std::exp(-4.0 * std::numbers::ln2 * (offAxis / kBeamwidth) * (offAxis / kBeamwidth));
    if (beacon.linear) {
        const double mismatch = std::cos((polarization - beacon.polarization) * kDegree);
        // On axis, a plane turned by 90 degrees leaves 0.003 of the power, about -25.2 dB, which
        // comes out at 2.25 V, below kDetectionVolts.
        power *= std::max(mismatch * mismatch, kCrossPolarFloor);
    }
    const double decibels = std::max(10.0 * std::log10(std::max(power, 1e-12)), -kDynamicRangeDb);
    return kNoiseFloorVolts +
           (kPeakVolts - kNoiseFloorVolts) * (decibels + kDynamicRangeDb) / kDynamicRangeDb;
}

}  // namespace velmora::antsim
