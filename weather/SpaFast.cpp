#include "weather/SpaFast.h"

#include <cmath>
#include <numbers>

namespace tervalo::weather {

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180.0;
constexpr double degreesPerRadian = 180.0 / std::numbers::pi;
constexpr double fullCircle = 360.0;
constexpr double halfCircle = 180.0;
constexpr double quarterCircle = 90.0;
constexpr double nodeSpacing = 0.25;                 // days between nodes
constexpr double siderealRate = 360.98564736629;     // degrees per day of UT, equation 28
constexpr double equatorialParallaxAtOneAu = 8.794;  // arcsec
constexpr double arcsecondsPerDegree = 3600.0;
constexpr double earthPolarToEquatorialRatio = 0.99664719;
constexpr double earthEquatorialRadius = 6378140.0;  // m
constexpr double refractionPressure = 1010.0;        // mbar
constexpr double refractionKelvinOffset = 273.0;
constexpr double refractionTemperature = 283.0;      // K
constexpr double refractionScale = 1.02;
constexpr double refractionArcminutes = 60.0;
constexpr double refractionArgument = 10.3;
constexpr double refractionArgumentOffset = 5.11;
constexpr double lowestRefractedElevation = -(0.26667 + 0.5667);  // degrees, as in weather/Spa.cpp
constexpr double largestTurn = 0.01;  // radians the hour angle may move between two instants for a turn
constexpr int exactEvery = 64;        // instants between exact sines and cosines of the hour angle
const double sinLowestRefractedElevation = std::sin(lowestRefractedElevation * std::numbers::pi / 180.0);

double wrapHalfTurn(double angle) {
    if (angle > halfCircle) {
        return angle - fullCircle;
    }
    if (angle < -halfCircle) {
        return angle + fullCircle;
    }
    return angle;
}

}  // namespace

ApparentSun apparentSun(const TopocentricSun& sun) {
    ApparentSun a;
    a.zenith = sun.zenith;
    a.azimuth = sun.azimuth;
    const double z = sun.zenith * radiansPerDegree;
    const double azimuth = sun.azimuth * radiansPerDegree;
    a.east = std::sin(z) * std::sin(azimuth);
    a.north = std::sin(z) * std::cos(azimuth);
    a.up = std::cos(z);
    a.radiusVector = sun.radiusVector;
    return a;
}

SunTrack::SunTrack(const SpaObserver& observer) : observer_(observer) {
    const double phi = observer.latitude * radiansPerDegree;
    sinLatitude_ = std::sin(phi);
    cosLatitude_ = std::cos(phi);
    const double u = std::atan(earthPolarToEquatorialRatio * std::tan(phi));
    const double heightRatio = observer.elevation / earthEquatorialRadius;
    parallaxX_ = std::cos(u) + heightRatio * std::cos(phi);
    parallaxY_ = earthPolarToEquatorialRatio * std::sin(u) + heightRatio * std::sin(phi);
    refractionFactor_ = (observer.pressure / refractionPressure) *
                        (refractionTemperature / (refractionKelvinOffset + observer.temperature)) *
                        refractionScale / refractionArcminutes;
}

SunTrack::Node SunTrack::node(double julianDay) const {
    const GeocentricSun sun = geocentricSun(julianDay, observer_.deltaT);
    Node n;
    n.julianDay = julianDay;
    n.siderealTime = sun.siderealTime;
    n.rightAscension = sun.rightAscension;
    n.sinDeclination = std::sin(sun.declination * radiansPerDegree);
    n.cosDeclination = std::cos(sun.declination * radiansPerDegree);
    n.radiusVector = sun.radiusVector;
    n.sinParallax = std::sin(equatorialParallaxAtOneAu /
                             (arcsecondsPerDegree * sun.radiusVector) * radiansPerDegree);
    return n;
}

void SunTrack::moveTo(double julianDayUT) {
    const double start = std::floor(julianDayUT / nodeSpacing) * nodeSpacing;
    if (valid_ && start == second_.julianDay) {
        first_ = second_;
    } else {
        first_ = node(start);
    }
    second_ = node(start + nodeSpacing);
    second_.rightAscension =
        first_.rightAscension + wrapHalfTurn(second_.rightAscension - first_.rightAscension);
    // Only nutation's slow drift of the sidereal time is interpolated; its steady rotation is exact.
    change_.siderealTime = wrapHalfTurn(
        std::fmod(second_.siderealTime - first_.siderealTime - siderealRate * nodeSpacing, fullCircle));
    change_.rightAscension = second_.rightAscension - first_.rightAscension;
    change_.sinDeclination = second_.sinDeclination - first_.sinDeclination;
    change_.cosDeclination = second_.cosDeclination - first_.cosDeclination;
    change_.sinParallax = second_.sinParallax - first_.sinParallax;
    change_.radiusVector = second_.radiusVector - first_.radiusVector;
    valid_ = true;
}

void SunTrack::hourAngle(double h, double& sinH, double& cosH) {
    const double d = h - lastAngle_;
    if (turns_ >= 0 && turns_ < exactEvery && d >= 0.0 && d < largestTurn) {
        const double d2 = d * d;
        const double sinD = d * (1.0 - d2 / 6.0 * (1.0 - d2 / 20.0));
        const double cosD = 1.0 - d2 / 2.0 * (1.0 - d2 / 12.0 * (1.0 - d2 / 30.0));
        sinH = lastSin_ * cosD + lastCos_ * sinD;
        cosH = lastCos_ * cosD - lastSin_ * sinD;
        ++turns_;
    } else {
        sinH = std::sin(h);
        cosH = std::cos(h);
        turns_ = 0;
    }
    lastAngle_ = h;
    lastSin_ = sinH;
    lastCos_ = cosH;
}

SunTrack::Horizon SunTrack::horizon(double julianDayUT) {
    if (!valid_ || julianDayUT < first_.julianDay || julianDayUT >= second_.julianDay) {
        moveTo(julianDayUT);
    }
    const double elapsed = julianDayUT - first_.julianDay;
    const double f = elapsed / nodeSpacing;
    const double sidereal = first_.siderealTime + siderealRate * elapsed + change_.siderealTime * f;
    const double alpha = first_.rightAscension + change_.rightAscension * f;
    const double sinDelta = first_.sinDeclination + change_.sinDeclination * f;
    const double cosDelta = first_.cosDeclination + change_.cosDeclination * f;
    const double sinXi = first_.sinParallax + change_.sinParallax * f;

    const double h = (sidereal + observer_.longitude - alpha) * radiansPerDegree;
    double sinH = 0.0;
    double cosH = 1.0;
    hourAngle(h, sinH, cosH);
    const double cx = cosDelta * cosH - parallaxX_ * sinXi;
    const double cy = cosDelta * sinH;
    const double cz = sinDelta - parallaxY_ * sinXi;
    Horizon local;
    local.up = sinLatitude_ * cz + cosLatitude_ * cx;
    local.south = sinLatitude_ * cx - cosLatitude_ * cz;
    local.west = cy;
    local.horizontal = std::sqrt(local.south * local.south + local.west * local.west);
    local.length = std::sqrt(local.horizontal * local.horizontal + local.up * local.up);
    local.radiusVector = first_.radiusVector + change_.radiusVector * f;
    return local;
}

double SunTrack::refraction(double e0) const {
    if (e0 < lowestRefractedElevation) {
        return 0.0;
    }
    return refractionFactor_ /
           std::tan((e0 + refractionArgument / (e0 + refractionArgumentOffset)) * radiansPerDegree);
}

void SunTrack::refract(const Horizon& local, double refraction, double& east, double& north, double& up) {
    // Refraction lifts the sun by de: rotate (horizontal, up) by de, with the
    // series of cos and sin to the order that leaves 1e-16 for de below 1 degree.
    const double d = refraction * radiansPerDegree;
    const double d2 = d * d;
    const double cosD = 1.0 - d2 / 2.0 * (1.0 - d2 / 12.0 * (1.0 - d2 / 30.0));
    const double sinD = d * (1.0 - d2 / 6.0 * (1.0 - d2 / 20.0));
    const double sinE0 = local.up / local.length;
    const double cosE0 = local.horizontal / local.length;
    up = sinE0 * cosD + cosE0 * sinD;
    const double cosE = cosE0 * cosD - sinE0 * sinD;
    east = 0.0;
    north = 0.0;
    if (local.horizontal > 0.0) {
        east = -local.west / local.horizontal * cosE;
        north = -local.south / local.horizontal * cosE;
    }
}

ApparentSun SunTrack::at(double julianDayUT) {
    const Horizon local = horizon(julianDayUT);
    const double e0 = std::atan2(local.up, local.horizontal) * degreesPerRadian;
    const double de = refraction(e0);
    ApparentSun sun;
    sun.radiusVector = local.radiusVector;
    sun.zenith = quarterCircle - (e0 + de);
    sun.azimuth = halfCircle + std::atan2(local.west, local.south) * degreesPerRadian;
    if (sun.azimuth >= fullCircle) {
        sun.azimuth -= fullCircle;
    }
    refract(local, de, sun.east, sun.north, sun.up);
    return sun;
}

SunVector SunTrack::direction(double julianDayUT) {
    const Horizon local = horizon(julianDayUT);
    SunVector sun;
    sun.radiusVector = local.radiusVector;
    const double sinE0 = local.up / local.length;
    // Below the lowest refracted elevation the vector needs no angle at all.
    const double de = sinE0 < sinLowestRefractedElevation
                          ? 0.0
                          : refraction(std::asin(sinE0) * degreesPerRadian);
    refract(local, de, sun.east, sun.north, sun.up);
    return sun;
}

}  // namespace tervalo::weather
