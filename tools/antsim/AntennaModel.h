#pragma once

#include <array>

namespace velmora::antsim {

enum class Axis { Azimuth = 0, Elevation = 1, Polarization = 2 };
inline constexpr int kAxisCount = 3;

// The three motorised axes of the flat panel. Every axis runs towards its commanded position at
// no more than its slew rate and stops there; positions never leave the axis's limits.
// Azimuth is true azimuth (0 to below 360) on a slip ring, so it turns freely and always takes
// the shorter way round; elevation and polarization have end stops. Not thread-safe.
class AntennaModel {
public:
    struct AxisLimits {
        double minimum;   // Degrees; azimuth ignores it and wraps at 360.
        double maximum;   // Degrees.
        double slewRate;  // Degrees per second at full speed.
        double stow;      // Degrees; the position of Stow().
    };

    static constexpr AxisLimits kAzimuth{0.0, 360.0, 10.0, 0.0};
    static constexpr AxisLimits kElevation{0.0, 90.0, 5.0, 0.0};
    static constexpr AxisLimits kPolarization{-95.0, 95.0, 10.0, 0.0};
    static const AxisLimits& Limits(Axis axis);

    // Starts stowed, at rest.
    AntennaModel();

    // Commands `axis` to `degrees` (clamped to the end stops, azimuth wrapped) at `rate` degrees
    // per second; a rate of 0 or above the axis's slew rate means full speed.
    void MoveTo(Axis axis, double degrees, double rate = 0.0);
    // Commands a move by `delta` degrees from where the axis stands now (positive: clockwise or
    // up), at full speed.
    void Step(Axis axis, double delta);
    // Halts every axis where it stands.
    void Stop();
    // Sends every axis to its stow position at full speed.
    void Stow();
    // Advances the motion by `seconds` (0 or more) of time.
    void Advance(double seconds);

    double Position(Axis axis) const { return position_[Index(axis)]; }
    double Commanded(Axis axis) const { return commanded_[Index(axis)]; }
    bool IsMoving(Axis axis) const;
    bool IsMoving() const;
    // True when every axis stands at its stow position.
    bool IsStowed() const;

    // The signed shortest turn from `from` to `to` in degrees, -180 to 180.
    static double AzimuthDifference(double from, double to);
    static double WrapAzimuth(double degrees);

private:
    static int Index(Axis axis) { return static_cast<int>(axis); }

    std::array<double, kAxisCount> position_{};
    std::array<double, kAxisCount> commanded_{};
    std::array<double, kAxisCount> rate_{};
};

}  // namespace velmora::antsim
