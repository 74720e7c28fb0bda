#include "weather/SolarPosition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tervalo {

namespace {

constexpr double radiansToDegrees = 180.0 / std::numbers::pi;
constexpr double half = 0.5;

// Spencer's series: constant term, then (cos kG, sin kG) for k = 1, 2, 3.
constexpr double declinationConstant = 0.006918;
constexpr double declinationCos[3] = {-0.399912, -0.006758, -0.002697};
constexpr double declinationSin[3] = {0.070257, 0.000907, 0.00148};
constexpr double equationOfTimeScale = 229.18;  // minutes per radian of the series
constexpr double equationOfTimeConstant = 0.000075;
constexpr double equationOfTimeCos[2] = {0.001868, -0.014615};
constexpr double equationOfTimeSin[2] = {-0.032077, -0.04089};
constexpr double distanceConstant = 1.000110;
constexpr double distanceCos[2] = {0.034221, 0.000719};
constexpr double distanceSin[2] = {0.001280, 0.000077};

// Erbs' correlation: the clearness indices that bound its middle branch, the
// slope of the overcast branch, the clear-sky plateau and the quartic.
constexpr double erbsOvercastLimit = 0.22;
constexpr double erbsClearLimit = 0.80;
constexpr double erbsOvercastSlope = 0.09;
constexpr double erbsClearFraction = 0.165;
constexpr double erbsQuartic[5] = {0.9511, -0.1604, 4.388, -16.638, 12.336};

}  // namespace

void computeSolarDay(double daysSinceNewYear, SolarDay& day) {
    const double g = fullTurnRadians * (daysSinceNewYear / daysPerYear);
    const double c1 = std::cos(g), s1 = std::sin(g);
    const double c2 = std::cos(2.0 * g), s2 = std::sin(2.0 * g);
    const double c3 = std::cos(3.0 * g), s3 = std::sin(3.0 * g);
    day.dayAngle = g;
    day.declination = (declinationConstant + declinationCos[0] * c1 + declinationSin[0] * s1 +
                       declinationCos[1] * c2 + declinationSin[1] * s2 +
                       declinationCos[2] * c3 + declinationSin[2] * s3) *
                      radiansToDegrees;
    day.equationOfTime = equationOfTimeScale *
                         (equationOfTimeConstant + equationOfTimeCos[0] * c1 +
                          equationOfTimeSin[0] * s1 + equationOfTimeCos[1] * c2 +
                          equationOfTimeSin[1] * s2);
    day.distanceFactor = distanceConstant + distanceCos[0] * c1 + distanceSin[0] * s1 +
                         distanceCos[1] * c2 + distanceSin[1] * s2;
    day.extraterrestrialNormal = solarConstant * day.distanceFactor;
}

double hourAngle(const Site& site, double equationOfTime, double clockHours) {
    // The standard meridian of the time zone lies 15 degrees per hour east of Greenwich.
    const double longitudeCorrection =
        minutesOfTimePerDegree * (site.longitude - degreesPerHourOfSolarTime * site.timeZone);
    const double solarTime = clockHours + (longitudeCorrection + equationOfTime) / minutesPerHour;
    return degreesPerHourOfSolarTime * (solarTime - solarNoon);
}

void computeSunDailyCircle(double latitude, double declination, SunDailyCircle& circle) {
    circle.sinLatitude = std::sin(latitude * degreesToRadians);
    circle.cosLatitude = std::cos(latitude * degreesToRadians);
    circle.sinDeclination = std::sin(declination * degreesToRadians);
    circle.cosDeclination = std::cos(declination * degreesToRadians);
}

void computeSunPosition(double latitude, const SolarDay& day, double hourAngleDegrees,
                        SunPosition& position) {
    SunDailyCircle circle;
    computeSunDailyCircle(latitude, day.declination, circle);
    const double w = hourAngleDegrees * degreesToRadians;
    position.declination = day.declination;
    position.equationOfTime = day.equationOfTime;
    position.hourAngle = hourAngleDegrees;
    position.direction = sunDirectionOnCircle(circle, std::cos(w), std::sin(w));
    position.zenith = angleFromCosine(position.direction.up);
    // Azimuth from south towards west: the westward and southward components.
    const double west = -position.direction.east;
    const double south = -position.direction.north;
    position.azimuth = (west == 0.0 && south == 0.0) ? 0.0
                                                     : std::atan2(west, south) * radiansToDegrees;
}

void computeSunPositionAt(const Site& site, double hoursSinceNewYear, SunPosition& position) {
    SolarDay day;
    computeSolarDay(hoursSinceNewYear / hoursPerDay, day);
    const double clockHours = std::fmod(hoursSinceNewYear, hoursPerDay);
    computeSunPosition(site.latitude, day, hourAngle(site, day.equationOfTime, clockHours),
                       position);
}

double sunsetHourAngle(double latitude, double declination) {
    const double cosSunset =
        -std::tan(latitude * degreesToRadians) * std::tan(declination * degreesToRadians);
    return angleFromCosine(cosSunset);
}

Direction planeNormal(double tilt, double azimuth) {
    const double sinTilt = std::sin(tilt * degreesToRadians);
    return {
        .east = -(sinTilt * std::sin(azimuth * degreesToRadians)),
        .north = -(sinTilt * std::cos(azimuth * degreesToRadians)),
        .up = std::cos(tilt * degreesToRadians),
    };
}

double angleFromCosine(double cosine) {
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * radiansToDegrees;
}

double erbsDiffuseFraction(double clearnessIndex) {
    const double kt = std::max(clearnessIndex, 0.0);
    if (kt <= erbsOvercastLimit) {
        return 1.0 - erbsOvercastSlope * kt;
    }
    if (kt <= erbsClearLimit) {
        const double* a = erbsQuartic;
        return a[0] + kt * (a[1] + kt * (a[2] + kt * (a[3] + kt * a[4])));
    }
    return erbsClearFraction;
}

void transposeBeamNormal(double beamNormal, const HorizontalIrradiance& horizontal,
                         double cosIncidenceOnPlane, double cosTilt, double albedo,
                         PlaneIrradiance& plane) {
    plane.beam = beamNormal * std::max(cosIncidenceOnPlane, 0.0);
    // The plane sees the fraction (1 + cos b) / 2 of the sky and the rest of the ground.
    plane.skyDiffuse = horizontal.diffuse * ((1.0 + cosTilt) * half);
    plane.groundReflected = (albedo * horizontal.global) * ((1.0 - cosTilt) * half);
    plane.diffuse = plane.skyDiffuse + plane.groundReflected;
    plane.total = plane.beam + plane.diffuse;
}

void transposeToPlane(const HorizontalIrradiance& horizontal, const Direction& sun,
                      const Direction& normal, double albedo, PlaneIrradiance& plane) {
    double beamNormal = 0.0;
    if (sun.up > 0.0) {
        const double horizontalBeam = std::max(horizontal.global - horizontal.diffuse, 0.0);
        beamNormal = std::min(horizontalBeam / sun.up, maximumBeamNormal);
    }
    transposeBeamNormal(beamNormal, horizontal, cosIncidence(sun, normal), normal.up, albedo,
                        plane);
}

}  // namespace tervalo
