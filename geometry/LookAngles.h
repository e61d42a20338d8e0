#pragma once

namespace velmora {

inline constexpr double kEarthRadiusKm = 6378.137;
inline constexpr double kGeostationaryRadiusKm = 42164.0;

// A site on the ground, in degrees: longitude east (west negative, -180 to 180), latitude north
// (south negative, -90 to 90).
struct GroundPosition {
    double longitude = 0.0;
    double latitude = 0.0;

    friend constexpr bool operator==(const GroundPosition&, const GroundPosition&) = default;
};

// Where a geostationary satellite stands as seen from a site on a spherical earth.
struct LookAngles {
    double azimuth = 0.0;    // Degrees from true north, clockwise, 0 to below 360.
    double elevation = 0.0;  // Degrees above the horizon; negative when below it.
    // Rotation of a linear polarization plane, degrees in -90 to 90: positive when the satellite
    // lies west of a northern site (east of a southern one).
    double polarizationSkew = 0.0;
};

// Longitudes are degrees east (west negative), the latitude degrees north (south negative).
LookAngles ComputeLookAngles(double siteLongitude, double siteLatitude, double satelliteLongitude);

inline LookAngles ComputeLookAngles(const GroundPosition& site, double satelliteLongitude) {
    return ComputeLookAngles(site.longitude, site.latitude, satelliteLongitude);
}

}  // namespace velmora
