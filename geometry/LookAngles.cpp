/*
 * Computes where a geostationary satellite stands in the sky of a ground site and how far its
 * linear polarization plane is turned. Angles come in as degrees, are worked in radians and go out
 * as degrees; nothing is stored between calls.
 */
#include "geometry/LookAngles.h"

#include <cmath>
#include <numbers>

namespace velmora {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

}  // namespace

LookAngles ComputeLookAngles(double siteLongitude, double siteLatitude, double satelliteLongitude) {
    const double siteLon = siteLongitude * kDegree;
    const double lat = siteLatitude * kDegree;
    const double satLon = satelliteLongitude * kDegree;

    // The line of sight in earth-centred coordinates, turned into east, north and up at the site.
    const double dx = kGeostationaryRadiusKm * std::cos(satLon) -
                      kEarthRadiusKm * std::cos(lat) * std::cos(siteLon);
    const double dy = kGeostationaryRadiusKm * std::sin(satLon) -
                      kEarthRadiusKm * std::cos(lat) * std::sin(siteLon);
    const double dz = -kEarthRadiusKm * std::sin(lat);
    const double east = -std::sin(siteLon) * dx + std::cos(siteLon) * dy;
    const double north = -std::sin(lat) * std::cos(siteLon) * dx -
                         std::sin(lat) * std::sin(siteLon) * dy + std::cos(lat) * dz;
    const double up = std::cos(lat) * std::cos(siteLon) * dx +
                      std::cos(lat) * std::sin(siteLon) * dy + std::sin(lat) * dz;

    LookAngles angles;
    angles.azimuth = std::atan2(east, north) / kDegree;
    if (angles.azimuth < 0.0) {
        angles.azimuth += 360.0;
    }
    // A tiny negative azimuth plus 360 can round to exactly 360, which is brought back to 0.
    if (angles.azimuth >= 360.0) {
        angles.azimuth -= 360.0;
    }
    angles.elevation = std::atan2(up, std::hypot(east, north)) / kDegree;

    // On the equator the plane is turned a full quarter towards the satellite's side.
    const double along = std::sin(siteLon - satLon);
    const double across = std::tan(lat);
    if (across == 0.0) {
        angles.polarizationSkew = along == 0.0 ? 0.0 : std::copysign(90.0, along);
    } else {
        // A site at 45 north, 30 degrees east of the satellite, has 0.5 / 1 and gets about 26.6; a
        // southern latitude makes the divisor negative and flips the sign.
        angles.polarizationSkew = std::atan(along / across) / kDegree;
    }
    return angles;
}

}  // namespace velmora
