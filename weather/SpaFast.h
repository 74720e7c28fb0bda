// The sun of the Solar Position Algorithm (weather/Spa.h) at every step of a
// series, for a fraction of the cost.
//
// What changes slowly is taken from the full algorithm at nodes six hours
// apart and interpolated linearly: the geocentric right ascension alpha, the
// sine and cosine of the declination delta, the nutation of the sidereal time
// dpsi cos eps, and the parallax sin xi. Over six hours their curvature
// leaves less than 1e-4 degrees. What changes fast is exact at each instant:
// the sidereal time nu = nu(node) + 360.98564736629 (JD - JD(node)), and with
// it the local hour angle H = nu + longitude - alpha.
//
// The topocentric sun is then the geocentric direction minus the observer's
// place, in the equatorial frame of the meridian (x towards the meridian on
// the equator, y west, z north), in units of the sun's distance:
//   c = (cos delta cos H - x sin xi, cos delta sin H, sin delta - y sin xi)
// The sine and cosine of H are the exact ones every 64 instants, and in
// between those of the instant before turned by the small angle d that H
// moved since (a minute's 0.0044 rad at 60 s steps):
//   sin H' = sin H cos d + cos H sin d,   cos H' = cos H cos d - sin H sin d,
// with cos d and sin d from their Taylor series to d^6 and d^5, whose
// remainder stays below 1e-17 for d under 0.01 rad; a larger or backward
// move takes the exact ones again. 64 turns add no more than 1e-14.
//
// and, rotated to the horizon of latitude phi,
//   up = sin phi c_z + cos phi c_x,  south = sin phi c_x - cos phi c_z,  west = c_y,
// which is the algorithm's parallax and horizon transformation (equations 38
// to 46) written with vectors: e0 = atan2(up, |(south, west)|), azimuth
// east of north = 180 + atan2(west, south). Refraction follows equation 42.
#pragma once

#include "weather/Spa.h"

namespace tervalo::weather {

// The apparent sun at one instant: angles and unit vector.
struct ApparentSun {
    double zenith = 90.0;  // topocentric zenith with refraction, degrees, 0 to 180
    double azimuth = 0.0;  // degrees east of north, 0 to 360
    double east = 0.0;     // unit vector towards the apparent sun: east component
    double north = 0.0;    //   north component
    double up = 0.0;       //   up component, the cosine of the zenith
    double radiusVector = 1.0;  // earth-sun distance, AU
};

// Only the unit vector and the distance: what a series needs at every step.
struct SunVector {
    double east = 0.0;          // unit vector towards the apparent sun: east component
    double north = 0.0;         //   north component
    double up = 0.0;            //   up component, the cosine of the zenith
    double radiusVector = 1.0;  // earth-sun distance, AU
};

// The full algorithm's answer as an apparent sun.
ApparentSun apparentSun(const TopocentricSun& sun);

// Follows the sun for one observer; cheapest when the instants asked for
// advance steadily, but correct in any order.
class SunTrack {
public:
    explicit SunTrack(const SpaObserver& observer);

    ApparentSun at(double julianDayUT);

    // The same sun without its angles, for less: the elevation is formed only
    // where refraction needs it, and the azimuth not at all.
    SunVector direction(double julianDayUT);

private:
    // The topocentric direction in the horizon frame, not normalised.
    struct Horizon {
        double up = 0.0;
        double south = 0.0;
        double west = 0.0;
        double horizontal = 0.0;  // length of (south, west)
        double length = 0.0;      // length of (south, west, up)
        double radiusVector = 1.0;
    };
    Horizon horizon(double julianDayUT);
    double refraction(double elevation) const;  // de of equation 42 at e0, degrees
    static void refract(const Horizon& local, double refraction, double& east, double& north, double& up);

    // The slow quantities at one node.
    struct Node {
        double julianDay = 0.0;       // d
        double siderealTime = 0.0;    // apparent sidereal time at Greenwich, degrees
        double rightAscension = 0.0;  // degrees, unwrapped against the previous node
        double sinDeclination = 0.0;
        double cosDeclination = 0.0;
        double sinParallax = 0.0;     // sin xi
        double radiusVector = 1.0;    // AU
    };

    Node node(double julianDay) const;
    void moveTo(double julianDayUT);
    // The sine and cosine of the hour angle `h` (radians), turned from the instant before.
    void hourAngle(double h, double& sinH, double& cosH);

    SpaObserver observer_;
    double sinLatitude_ = 0.0;
    double cosLatitude_ = 0.0;
    double parallaxX_ = 0.0;          // x of equation 36
    double parallaxY_ = 0.0;          // y of equation 37
    double refractionFactor_ = 0.0;   // P / 1010 * 283 / (273 + T) * 1.02 / 60, degrees
    Node first_;                      // the node at or before the instant
    Node second_;                     // the node after it
    Node change_;                     // second minus first; the sidereal time's beyond its steady rotation
    bool valid_ = false;
    double lastAngle_ = 0.0;          // hour angle of the instant before, radians
    double lastSin_ = 0.0;            // its sine
    double lastCos_ = 1.0;            // its cosine
    int turns_ = -1;                  // turns since the exact sine and cosine; -1 before any
};

}  // namespace tervalo::weather
