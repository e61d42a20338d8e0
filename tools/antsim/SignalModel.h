#pragma once

namespace velmora::antsim {

// Where the beacon really is, which differs from the computed look angles by the small errors of
// a real installation (compass, mounting, orbit), so that a search has something to find.
struct BeaconDirection {
    double azimuth = 0.0;       // Degrees, true.
    double elevation = 0.0;     // Degrees.
    double polarization = 0.0;  // Degrees of the polarization axis that matches the beacon.
    bool linear = true;   // False for a circularly polarized beacon: the axis does not matter.
    bool present = true;  // False when there is nothing to receive (wrong or dead beacon).
};

// The beacon receiver's AGC voltage, 0 to 10 V, for an antenna pointing at (azimuth, elevation)
// with its polarization axis at `polarization`, all in degrees. The main lobe is a Gaussian of
// kBeamwidth degrees at half power; the voltage is linear in decibels down to the noise floor.
class SignalModel {
public:
    static constexpr double kBeamwidth = 2.2;
    static constexpr double kNoiseFloorVolts = 1.05;
    static constexpr double kPeakVolts = 8.6;
    static constexpr double kDynamicRangeDb = 30.0;
    // A level at or above this means the beacon is in the main lobe.
    static constexpr double kDetectionVolts = 3.5;

    static double Level(double azimuth, double elevation, double polarization,
                        const BeaconDirection& beacon);
    // The angle in degrees between two directions given as (azimuth, elevation) in degrees.
    static double Separation(double azimuth1, double elevation1, double azimuth2,
                             double elevation2);
};

}  // namespace velmora::antsim
