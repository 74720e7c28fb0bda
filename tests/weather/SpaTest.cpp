#include "weather/Spa.h"

#include <gtest/gtest.h>

namespace tervalo::weather {
namespace {

// The worked example of Reda and Andreas (NREL/TP-560-34302, Table A5.1):
// 17 October 2003, 12:30:30 local standard time at UTC-7, Golden, Colorado.
SpaObserver goldenObserver() {
    SpaObserver observer;
    observer.latitude = 39.742476;
    observer.longitude = -105.1786;
    observer.elevation = 1830.14;
    observer.pressure = 820.0;
    observer.temperature = 11.0;
    observer.deltaT = 67.0;
    return observer;
}

double goldenJulianDay() {
    const double localHours = 12.0 + 30.0 / 60.0 + 30.0 / 3600.0;
    const double timeZone = -7.0;
    return julianDay(2003, 10, 17, localHours - timeZone);
}

// Half a unit of the last digit the paper prints for each quantity.
double halfUnitOf(int decimals) {
    double unit = 1.0;
    for (int i = 0; i < decimals; ++i) {
        unit /= 10.0;
    }
    return unit / 2.0;
}

TEST(Spa, PaperWorkedExampleToThePapersDigits) {
    const double jd = goldenJulianDay();
    EXPECT_NEAR(jd, 2452930.312847, halfUnitOf(6));

    const SpaObserver observer = goldenObserver();
    const GeocentricSun sun = geocentricSun(jd, observer.deltaT);
    EXPECT_NEAR(sun.heliocentricLongitude, 24.0182616917, halfUnitOf(10));
    EXPECT_NEAR(sun.heliocentricLatitude, -0.0001011219, halfUnitOf(10));
    EXPECT_NEAR(sun.radiusVector, 0.9965422974, halfUnitOf(10));
    EXPECT_NEAR(sun.nutationLongitude, -0.00399840, halfUnitOf(8));
    EXPECT_NEAR(sun.nutationObliquity, 0.00166657, halfUnitOf(8));
    EXPECT_NEAR(sun.obliquity, 23.440465, halfUnitOf(6));
    EXPECT_NEAR(sun.apparentLongitude, 204.0085519281, halfUnitOf(10));
    EXPECT_NEAR(sun.rightAscension, 202.22741, halfUnitOf(5));
    EXPECT_NEAR(sun.declination, -9.31434, halfUnitOf(5));

    const TopocentricSun topo = topocentricSun(sun, observer);
    EXPECT_NEAR(topo.declination, -9.316179, halfUnitOf(6));
    EXPECT_NEAR(topo.zenith, 50.11162, halfUnitOf(5));
    EXPECT_NEAR(topo.azimuth, 194.34024, halfUnitOf(5));
    EXPECT_NEAR(incidenceAngle(topo, 30.0, -10.0), 25.18700, halfUnitOf(5));
}

TEST(Spa, JulianDayOfCalendarDates) {
    struct Case {
        const char* name;
        int year, month, day;
        double hours;
        double expected;  // from the paper's Table A4.1 and the epoch's definition
    };
    const Case cases[] = {
        {"J2000 epoch", 2000, 1, 1, 12.0, 2451545.0},
        {"1999 January 1, 0h", 1999, 1, 1, 0.0, 2451179.5},
        {"1987 June 19, 12h", 1987, 6, 19, 12.0, 2446966.0},
        {"1988 January 27, 0h", 1988, 1, 27, 0.0, 2447187.5},
        {"1600 December 31, 0h", 1600, 12, 31, 0.0, 2305812.5},
        {"leap day 2004", 2004, 2, 29, 0.0, 2453064.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(julianDay(c.year, c.month, c.day, c.hours), c.expected) << c.name;
    }
}

TEST(Spa, SunBelowTheHorizonIsNotRefracted) {
    // Midnight in Golden: the sun far below the horizon keeps its geometric elevation.
    const SpaObserver observer = goldenObserver();
    const TopocentricSun topo = solarPosition(julianDay(2003, 10, 18, 7.0), observer);
    EXPECT_LT(topo.elevationNoRefraction, -30.0);
    EXPECT_DOUBLE_EQ(topo.zenith, 90.0 - topo.elevationNoRefraction);
}

}  // namespace
}  // namespace tervalo::weather
