#include "geometry/LookAngles.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct LookCase {
    const char* name;
    double siteLongitude;
    double siteLatitude;
    double satelliteLongitude;
    double azimuth;
    double elevation;
    double skew;
};

// Reference values worked out by hand with the classic spherical-earth formulas, independently of
// the east-north-up computation under test: with g = acos(cos(lat) * cos(satLon - siteLon)),
// elevation = atan((cos g - Re / Rgeo) / sin g), azimuth = 180 + atan(tan(siteLon - satLon) /
// sin(lat)) north of the equator (and its mirror south of it), skew = atan(sin(siteLon - satLon)
// / tan(lat)). Beijing to 105.5E: cos g = 0.76717 * 0.98196 = 0.75332, Re / Rgeo = 0.15127, so
// elevation = atan(0.60205 / 0.65765) = 42.47 and azimuth = 180 + atan(0.19257 / 0.64145) =
// 196.71.
const LookCase kCases[] = {
    {"BeijingToAsiaSat7", 116.40, 39.90, 105.50, 196.71, 42.47, 12.74},
    {"BeijingToChinaSat6A", 116.40, 39.90, 125.00, 166.73, 42.98, -10.14},
    {"LondonToAstra2", -0.10, 51.50, 28.20, 145.47, 25.38, -20.66},
    {"SydneyToSatelliteEastOfIt", 151.20, -33.90, 156.00, 8.56, 50.25, 7.10},
    {"NewYorkToGalaxy19", -74.00, 40.70, -97.00, 213.06, 37.35, 24.43},
};

TEST(LookAnglesTest, MatchesHandComputedCases) {
    for (const LookCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const LookAngles angles =
            ComputeLookAngles(c.siteLongitude, c.siteLatitude, c.satelliteLongitude);
        EXPECT_NEAR(angles.azimuth, c.azimuth, 0.01);
        EXPECT_NEAR(angles.elevation, c.elevation, 0.01);
        EXPECT_NEAR(angles.polarizationSkew, c.skew, 0.01);
    }
}

TEST(LookAnglesTest, SatelliteOverheadAndBelowTheHorizon) {
    // On the equator under the satellite it stands at the zenith with no skew.
    const LookAngles overhead = ComputeLookAngles(10.0, 0.0, 10.0);
    EXPECT_NEAR(overhead.elevation, 90.0, 1e-6);
    EXPECT_NEAR(overhead.polarizationSkew, 0.0, 1e-9);

    // 100 degrees of longitude away the satellite is below the horizon: elevation negative,
    // due east.
    const LookAngles hidden = ComputeLookAngles(0.0, 0.0, 100.0);
    EXPECT_NEAR(hidden.azimuth, 90.0, 1e-6);
    EXPECT_NEAR(hidden.elevation, -18.26, 0.01);
    // On the equator the plane is turned a full quarter.
    EXPECT_NEAR(hidden.polarizationSkew, -90.0, 1e-9);
}

TEST(LookAnglesTest, AzimuthStaysBelow360) {
    // Due south from just east of the satellite's meridian, with rounding around 180 and 360.
    for (double satellite : {-179.99, -0.01, 0.0, 0.01, 179.99}) {
        const LookAngles angles = ComputeLookAngles(0.0, 45.0, satellite);
        EXPECT_GE(angles.azimuth, 0.0);
        EXPECT_LT(angles.azimuth, 360.0);
    }
}

}  // namespace
}  // namespace velmora
