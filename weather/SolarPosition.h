// Position of the sun, beam incidence on a tilted plane, and transposition of
// horizontal irradiance to that plane. Pure functions on plain records, for
// the built-in reference year and for measured weather alike.
//
// Sun (Spencer's Fourier series), with the day angle G = 2 pi t / 365 and t
// the days since 1 January 00:00 local standard time:
//   declination  d  = 0.006918 - 0.399912 cos G + 0.070257 sin G - 0.006758 cos 2G
//                     + 0.000907 sin 2G - 0.002697 cos 3G + 0.00148 sin 3G     [rad]
//   eq. of time  Et = 229.18 (0.000075 + 0.001868 cos G - 0.032077 sin G
//                     - 0.014615 cos 2G - 0.04089 sin 2G)                     [min]
//   distance     E0 = 1.000110 + 0.034221 cos G + 0.001280 sin G
//                     + 0.000719 cos 2G + 0.000077 sin 2G       [(r0 / r)^2]
//   solar time   ts = clock + (4 (longitude - 15 timeZone) + Et) / 60          [h]
//   hour angle   w  = 15 (ts - 12), negative in the morning                  [deg]
// Directions are unit vectors (east, north, up). The sun at latitude p:
//   up = sin p sin d + cos p cos d cos w = cos(zenith)
//   east = -cos d sin w,   north = cos p sin d - sin p cos d cos w
// and the normal of a plane of tilt b and azimuth g (from south, west positive)
//   n = (-sin b sin g, -sin b cos g, cos b),   cos(incidence) = sun . n.
//
// Transposition (isotropic sky), of horizontal global G and diffuse D:
//   beam normal  Bn = min((G - D) / cos(zenith), 1415 W/m2)   (0 with the sun down)
//   plane        beam = Bn max(cos(incidence), 0)
//                sky = D (1 + cos b) / 2,   ground = albedo G (1 - cos b) / 2
// The beam normal cap is the irradiance at the top of the atmosphere at
// perihelion: it keeps a sun grazing the horizon from amplifying a few W/m2
// of horizontal beam, and leaves every physically possible value unchanged,
// so a horizontal plane receives exactly G and D.
//
// Decomposition of global into diffuse (Erbs, Klein and Duffie), from the
// clearness index kt = G / (1367 E0 cos(zenith)):
//   D / G = 1 - 0.09 kt                                                  kt <= 0.22
//         = 0.9511 - 0.1604 kt + 4.388 kt^2 - 16.638 kt^3 + 12.336 kt^4  kt <= 0.80
//         = 0.165                                                        otherwise
#pragma once

#include "core/Units.h"

namespace tervalo {

inline constexpr double solarConstant = 1367.0;            // extraterrestrial irradiance at mean distance, W/m2
inline constexpr double maximumBeamNormal = 1415.0;        // extraterrestrial irradiance at perihelion, W/m2
inline constexpr double defaultGroundAlbedo = 0.2;         // reflectance of grass, gravel and roofs
inline constexpr double degreesPerHourOfSolarTime = 15.0;  // rotation of the earth, deg/h
inline constexpr double minutesOfTimePerDegree = 4.0;      // longitude difference as a clock difference, min/deg
inline constexpr double solarNoon = 12.0;                  // solar time of the sun's transit, h

// Location of the installation and orientation of its collector field.
struct Site {
    double latitude = 45.0;         // degrees north
    double longitude = 5.0;         // degrees east
    double timeZone = 1.0;          // hours ahead of UTC of the local standard time
    double collectorTilt = 45.0;    // degrees from horizontal
    double collectorAzimuth = 0.0;  // degrees from south, positive towards west
};

// A unit vector in the local horizon frame.
struct Direction {
    double east = 0.0;   // component towards east
    double north = 0.0;  // component towards north
    double up = 0.0;     // component towards the zenith
};

// The quantities of the sun's apparent orbit that change slowly over the year.
struct SolarDay {
    double dayAngle = 0.0;                // 2 pi times the fraction of the year elapsed, rad
    double declination = 0.0;             // angle of the sun north of the equator, degrees
    double equationOfTime = 0.0;          // apparent minus mean solar time, minutes
    double distanceFactor = 0.0;          // (mean / actual sun-earth distance)^2
    double extraterrestrialNormal = 0.0;  // irradiance at the top of the atmosphere, W/m2
};

// The sines and cosines of latitude and declination that fix the sun's
// circle across the sky for one day.
struct SunDailyCircle {
    double sinLatitude = 0.0;     // sine of the site latitude
    double cosLatitude = 0.0;     // cosine of the site latitude
    double sinDeclination = 0.0;  // sine of the declination
    double cosDeclination = 0.0;  // cosine of the declination
};

// Where the sun stands at one instant, seen from the site.
struct SunPosition {
    double declination = 0.0;     // degrees
    double equationOfTime = 0.0;  // minutes
    double hourAngle = 0.0;       // degrees, negative before solar noon
    double zenith = 0.0;          // angle from the vertical, degrees, 0 to 180
    double azimuth = 0.0;         // degrees from south, positive towards west, -180 to 180
    Direction direction;          // unit vector towards the sun
};

// Irradiance on a horizontal surface.
struct HorizontalIrradiance {
    double global = 0.0;   // beam plus diffuse, W/m2
    double diffuse = 0.0;  // diffuse from the sky, W/m2
};

// Irradiance on the tilted plane and its parts.
struct PlaneIrradiance {
    double beam = 0.0;             // direct from the sun's disc, W/m2
    double skyDiffuse = 0.0;       // from the sky vault the plane sees, W/m2
    double groundReflected = 0.0;  // reflected by the ground in front of the plane, W/m2
    double diffuse = 0.0;          // sky diffuse plus ground reflected: all but the beam, W/m2
    double total = 0.0;            // beam plus diffuse, W/m2
};

// Declination, equation of time and distance factor at `daysSinceNewYear`
// days (fractional) after 1 January 00:00.
void computeSolarDay(double daysSinceNewYear, SolarDay& day);

// Hour angle in degrees at `clockHours` local standard time (0 to 24) of a
// day with the given equation of time (minutes).
double hourAngle(const Site& site, double equationOfTime, double clockHours);

void computeSunDailyCircle(double latitude, double declination, SunDailyCircle& circle);

// The sun's direction on its daily circle at the hour angle whose cosine and
// sine are given; the fast path for series that step through a day.
inline Direction sunDirectionOnCircle(const SunDailyCircle& circle, double cosHourAngle,
                                      double sinHourAngle) {
    return {
        .east = -(circle.cosDeclination * sinHourAngle),
        .north = circle.cosLatitude * circle.sinDeclination -
                 (circle.sinLatitude * circle.cosDeclination) * cosHourAngle,
        .up = circle.sinLatitude * circle.sinDeclination +
              (circle.cosLatitude * circle.cosDeclination) * cosHourAngle,
    };
}

// Full sun position at the hour angle `hourAngleDegrees` of a day.
void computeSunPosition(double latitude, const SolarDay& day, double hourAngleDegrees,
                        SunPosition& position);

// Full sun position at `hoursSinceNewYear` hours after 1 January 00:00 local
// standard time.
void computeSunPositionAt(const Site& site, double hoursSinceNewYear, SunPosition& position);

// Hour angle of sunset (geometric horizon, no refraction), degrees: 0 during
// polar night, 180 during polar day. Sunrise is at its negative.
double sunsetHourAngle(double latitude, double declination);

// Outward normal of a plane of the given tilt and azimuth (degrees).
Direction planeNormal(double tilt, double azimuth);

// Cosine of the angle between the sun and a plane's normal.
inline double cosIncidence(const Direction& sun, const Direction& normal) {
    return sun.east * normal.east + sun.north * normal.north + sun.up * normal.up;
}

// Angle in degrees, 0 to 180, whose cosine is `cosine`; an argument a
// rounding error beyond +-1 gives 0 or 180, never NaN.
double angleFromCosine(double cosine);

// Diffuse share of the horizontal global irradiance for a clearness index.
double erbsDiffuseFraction(double clearnessIndex);

// Irradiance on the plane from a known beam normal irradiance (W/m2, as a
// pyrheliometer or a clear-sky model gives it) and the horizontal values;
// cosTilt is the up component of the plane's normal.
void transposeBeamNormal(double beamNormal, const HorizontalIrradiance& horizontal,
                         double cosIncidenceOnPlane, double cosTilt, double albedo,
                         PlaneIrradiance& plane);

// Irradiance on the plane of outward normal `normal` (see planeNormal) from
// the horizontal values, for the sun in direction `sun`.
void transposeToPlane(const HorizontalIrradiance& horizontal, const Direction& sun,
                      const Direction& normal, double albedo, PlaneIrradiance& plane);

}  // namespace tervalo
