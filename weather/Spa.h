// Position of the sun by the Solar Position Algorithm of Reda and Andreas:
//   I. Reda, A. Andreas, "Solar Position Algorithm for Solar Radiation
//   Applications", NREL/TP-560-34302, National Renewable Energy Laboratory,
//   Golden CO, 2003 (revised 2008). Uncertainty +-0.0003 degrees from the
//   year -2000 to 6000.
//
// The steps, in the paper's order (angles in degrees unless stated):
//   Julian day JD from the UT calendar date; JDE = JD + dT / 86400;
//   JC = (JD - 2451545) / 36525, JCE likewise from JDE, JME = JCE / 10.
//   Earth heliocentric longitude, latitude and radius vector:
//     Xi = sum_k A_k cos(B_k + C_k JME) over table Xi, then
//     L = (L0 + L1 JME + ... + L5 JME^5) / 1e8 rad, B from B0..B1, R from R0..R4 (AU).
//   Geocentric longitude theta = L + 180, latitude beta = -B.
//   Nutation in longitude and obliquity, from the five fundamental arguments X0..X4:
//     dpsi = sum_i (a_i + b_i JCE) sin(sum_j X_j Y_ij) / 36e6,
//     deps = sum_i (c_i + d_i JCE) cos(sum_j X_j Y_ij) / 36e6.
//   True obliquity eps = eps0 / 3600 + deps, eps0 a polynomial in U = JME / 10 (arcsec).
//   Aberration dtau = -20.4898 / (3600 R); apparent longitude lambda = theta + dpsi + dtau.
//   Apparent sidereal time at Greenwich nu = nu0 + dpsi cos eps.
//   Geocentric right ascension alpha = atan2(sin lambda cos eps - tan beta sin eps, cos lambda),
//   declination delta = asin(sin beta cos eps + cos beta sin eps sin lambda).
//   Local hour angle H = nu + longitude - alpha.
//   Parallax, from the equatorial horizontal parallax xi = 8.794 / (3600 R), the
//   observer's geocentric terms x, y (latitude, elevation), gives the topocentric
//   alpha', delta' and H'. Elevation e0 = asin(sin phi sin delta' + cos phi cos delta' cos H'),
//   refraction de = P / 1010 * 283 / (273 + T) * 1.02 / (60 tan(e0 + 10.3 / (e0 + 5.11))),
//   topocentric zenith = 90 - (e0 + de), azimuth from north eastwards
//   Phi = 180 + atan2(sin H', cos H' sin phi - tan delta' cos phi),
//   incidence on a plane of slope w and azimuth rotation g (from south, west positive)
//   I = acos(cos zenith cos w + sin w sin zenith cos(Gamma - g)), Gamma = Phi - 180.
// Refraction is applied while the sun's upper limb can be above the horizon
// (e0 >= -(0.26667 + 0.5667) degrees); below, the refraction formula has no meaning.
#pragma once

namespace tervalo::weather {

inline constexpr double defaultDeltaT = 67.0;  // TT - UT around the years 2000 to 2010, s

// Where the sun is seen from, and the air the light crosses.
struct SpaObserver {
    double latitude = 0.0;         // degrees north, -90 to 90
    double longitude = 0.0;        // degrees east of Greenwich, -180 to 180
    double elevation = 0.0;        // height above sea level, m
    double pressure = 1013.25;     // mean local air pressure, mbar
    double temperature = 12.0;     // mean local air temperature, degC
    double deltaT = defaultDeltaT; // difference of terrestrial and universal time, s
};

// The sun as seen from the centre of the earth at one instant: everything
// that does not depend on the observer.
struct GeocentricSun {
    double julianDay = 0.0;              // of universal time, d
    double heliocentricLongitude = 0.0;  // L of the earth, degrees, 0 to 360
    double heliocentricLatitude = 0.0;   // B of the earth, degrees
    double radiusVector = 0.0;           // earth-sun distance R, AU
    double nutationLongitude = 0.0;      // dpsi, degrees
    double nutationObliquity = 0.0;      // deps, degrees
    double obliquity = 0.0;              // true obliquity of the ecliptic eps, degrees
    double apparentLongitude = 0.0;      // lambda, degrees, 0 to 360
    double siderealTime = 0.0;           // apparent sidereal time at Greenwich nu, degrees, 0 to 360
    double rightAscension = 0.0;         // alpha, degrees, 0 to 360
    double declination = 0.0;            // delta, degrees
};

// The sun as seen from the observer.
struct TopocentricSun {
    double hourAngle = 0.0;           // topocentric local hour angle H', degrees, 0 to 360 (west of the meridian)
    double declination = 0.0;         // topocentric declination delta', degrees
    double elevationNoRefraction = 0.0;  // e0, degrees above the horizon
    double zenith = 0.0;              // topocentric zenith with refraction, degrees, 0 to 180
    double azimuth = 0.0;             // degrees east of north, 0 to 360
    double radiusVector = 1.0;        // earth-sun distance, AU
};

// Julian day of a calendar date of the Gregorian calendar (years after
// 1582) at `hours` hours of universal time, the paper's equation 4.
double julianDay(int year, int month, int day, double hours);

// The geocentric sun at the Julian day `julianDayUT` of universal time, for
// the difference `deltaT` (s) of terrestrial and universal time.
GeocentricSun geocentricSun(double julianDayUT, double deltaT);

// The topocentric sun for an observer, from the geocentric sun.
TopocentricSun topocentricSun(const GeocentricSun& sun, const SpaObserver& observer);

// Both steps at once: the full algorithm at one instant.
TopocentricSun solarPosition(double julianDayUT, const SpaObserver& observer);

// Angle of incidence of the beam on a plane of `slope` degrees from the
// horizontal whose normal points `azimuthRotation` degrees from south,
// positive towards west; 0 to 180 degrees, above 90 when the sun is behind it.
double incidenceAngle(const TopocentricSun& sun, double slope, double azimuthRotation);

}  // namespace tervalo::weather
