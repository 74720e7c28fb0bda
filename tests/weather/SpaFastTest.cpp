#include "weather/SpaFast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tervalo::weather {
namespace {

// The fast path's promise: within 0.001 degrees of the full algorithm.
constexpr double fastPathTolerance = 0.001;  // degrees
constexpr double minutesPerDay = 1440.0;

// From the chord between the two unit vectors, which stays exact for tiny angles.
double angleBetween(const ApparentSun& a, const ApparentSun& b) {
    const double de = a.east - b.east, dn = a.north - b.north, du = a.up - b.up;
    return 2.0 * std::asin(std::sqrt(de * de + dn * dn + du * du) / 2.0) * 180.0 / 3.14159265358979323846;
}

// Every `stride`-th minute of a year, the fast and the full sun side by side.
struct Comparison {
    double zenith = 0.0;     // largest difference of the zenith, degrees
    double azimuth = 0.0;    // largest difference of the azimuth with the sun up, degrees
    double direction = 0.0;  // largest angle between the two unit vectors, degrees
};

Comparison compareOverYear(const SpaObserver& observer, int year, int stride) {
    SunTrack track(observer);
    Comparison worst;
    const double start = julianDay(year, 1, 1, 0.0);
    const double end = julianDay(year + 1, 1, 1, 0.0);
    const int minutes = static_cast<int>((end - start) * minutesPerDay);
    for (int m = 0; m < minutes; m += stride) {
        const double jd = start + (m + 0.5) / minutesPerDay;
        const ApparentSun fast = track.at(jd);
        const ApparentSun full = apparentSun(solarPosition(jd, observer));
        worst.zenith = std::max(worst.zenith, std::fabs(fast.zenith - full.zenith));
        worst.direction = std::max(worst.direction, angleBetween(fast, full));
        if (full.zenith < 89.0) {
            double d = std::fabs(fast.azimuth - full.azimuth);
            d = std::min(d, 360.0 - d);
            worst.azimuth = std::max(worst.azimuth, d);
        }
    }
    return worst;
}

SpaObserver observerAt(double latitude, double longitude, double elevation) {
    SpaObserver o;
    o.latitude = latitude;
    o.longitude = longitude;
    o.elevation = elevation;
    o.pressure = 1000.0;
    o.temperature = 10.0;
    return o;
}

TEST(SpaFast, ChicagoEveryMinuteOfAYear) {
    const Comparison c = compareOverYear(observerAt(41.98, -87.92, 201.0), 2021, 1);
    EXPECT_LT(c.zenith, fastPathTolerance);
    EXPECT_LT(c.azimuth, fastPathTolerance);
    EXPECT_LT(c.direction, fastPathTolerance);
}

TEST(SpaFast, OtherSitesThroughALeapYear) {
    struct Case {
        const char* name;
        SpaObserver observer;
    };
    const Case cases[] = {
        {"Golden, high", observerAt(39.742476, -105.1786, 1830.14)},
        {"Tromso, polar day and night", observerAt(69.65, 18.96, 10.0)},
        {"Sydney, southern", observerAt(-33.87, 151.21, 40.0)},
        {"Quito, equator", observerAt(-0.18, -78.47, 2850.0)},
        {"Greenwich meridian", observerAt(51.48, 0.0, 46.0)},
    };
    for (const Case& c : cases) {
        const Comparison worst = compareOverYear(c.observer, 2024, 7);
        EXPECT_LT(worst.zenith, fastPathTolerance) << c.name;
        EXPECT_LT(worst.azimuth, fastPathTolerance) << c.name;
        EXPECT_LT(worst.direction, fastPathTolerance) << c.name;
    }
}

TEST(SpaFast, DirectionIsTheSunOfAt) {
    // direction() forms the elevation with asin where at() uses atan2: the vectors agree to rounding.
    constexpr double rounding = 1e-9;  // degrees
    SunTrack a(observerAt(41.98, -87.92, 201.0));
    SunTrack b(observerAt(41.98, -87.92, 201.0));
    const double start = julianDay(2021, 1, 1, 0.0);
    double worst = 0.0;
    for (int m = 0; m < 366 * 1440; m += 7) {
        const double jd = start + (m + 0.5) / minutesPerDay;
        const ApparentSun full = a.at(jd);
        const SunVector v = b.direction(jd);
        ApparentSun asSun;
        asSun.east = v.east;
        asSun.north = v.north;
        asSun.up = v.up;
        worst = std::max(worst, angleBetween(full, asSun));
        ASSERT_EQ(v.radiusVector, full.radiusVector);
    }
    EXPECT_LT(worst, rounding);
}

TEST(SpaFast, AnyOrderOfInstants) {
    // A typical year jumps between years: going back gives the same sun as going forward.
    const SpaObserver observer = observerAt(41.98, -87.92, 201.0);
    SunTrack forward(observer);
    SunTrack jumping(observer);
    const double jd = julianDay(1986, 3, 5, 17.25);
    jumping.at(julianDay(2002, 7, 1, 12.0));
    const ApparentSun a = forward.at(jd);
    const ApparentSun b = jumping.at(jd);
    EXPECT_EQ(a.zenith, b.zenith);
    EXPECT_EQ(a.azimuth, b.azimuth);
}

}  // namespace
}  // namespace tervalo::weather
