#include "weather/SolarPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tervalo {
namespace {

constexpr double geometricTolerance = 1e-9;  // degrees: identities that hold up to rounding
constexpr double almanacTolerance = 0.05;    // degrees: Spencer's series against the almanac
constexpr double textbookTolerance = 0.15;   // degrees: worked examples quoted to 0.1 degree
constexpr double equationOfTimeTolerance = 0.3;  // minutes
constexpr double irradianceTolerance = 1e-9;     // W/m2
constexpr double obliquity = 23.44;              // tilt of the earth's axis, degrees
constexpr double minutesPerHour = 60.0;
constexpr double radiansPerDegree = 3.14159265358979323846 / 180.0;

// Days since 1 January 00:00 of the day with 0-based index `day`, at noon.
double noonOf(int day) { return day + 0.5; }

// A sun due south at the given elevation above the horizon.
Direction sunDueSouth(double elevation) {
    Direction sun;
    sun.up = std::sin(elevation * radiansPerDegree);
    sun.north = -std::cos(elevation * radiansPerDegree);
    return sun;
}

SunPosition sunAtHourAngle(double latitude, double declination, double hourAngleDegrees) {
    SolarDay day;
    day.declination = declination;
    SunPosition position;
    computeSunPosition(latitude, day, hourAngleDegrees, position);
    return position;
}

// --- The sun's apparent orbit over the year ----------------------------------

TEST(SolarDayTest, DeclinationPeaksAtTheSolsticesWithTheObliquity) {
    double highest = -90.0, lowest = 90.0;
    int highestDay = 0, lowestDay = 0;
    for (int d = 0; d < 365; ++d) {
        SolarDay day;
        computeSolarDay(noonOf(d), day);
        if (day.declination > highest) {
            highest = day.declination;
            highestDay = d;
        }
        if (day.declination < lowest) {
            lowest = day.declination;
            lowestDay = d;
        }
    }
    EXPECT_NEAR(highest, obliquity, almanacTolerance);
    EXPECT_NEAR(lowest, -obliquity, almanacTolerance);
    EXPECT_NEAR(highestDay, 171, 1);  // 21 June
    EXPECT_NEAR(lowestDay, 354, 1);   // 21 December
}

TEST(SolarDayTest, DeclinationCrossesTheEquatorAtTheEquinoxes) {
    SolarDay before, after;
    computeSolarDay(noonOf(78), before);  // 20 March
    computeSolarDay(noonOf(79), after);   // 21 March
    EXPECT_LT(before.declination, 0.0);
    EXPECT_GT(after.declination, 0.0);
    computeSolarDay(noonOf(265), before);  // 23 September
    computeSolarDay(noonOf(266), after);   // 24 September
    EXPECT_GT(before.declination, 0.0);
    EXPECT_LT(after.declination, 0.0);
}

// The well-known extremes of the equation of time: -14.2 min in mid-February,
// +16.4 min at the start of November.
TEST(SolarDayTest, EquationOfTimeHasItsKnownExtremes) {
    SolarDay february, november;
    computeSolarDay(noonOf(42), february);  // 12 February
    computeSolarDay(noonOf(306), november);  // 3 November
    EXPECT_NEAR(february.equationOfTime, -14.2, equationOfTimeTolerance);
    EXPECT_NEAR(november.equationOfTime, 16.4, equationOfTimeTolerance);
}

TEST(SolarDayTest, SunIsNearestInJanuaryAndFarthestInJuly) {
    SolarDay january, july;
    computeSolarDay(noonOf(2), january);
    computeSolarDay(noonOf(184), july);
    // (r0 / r)^2 at perihelion and aphelion, r = r0 (1 -+ e).
    constexpr double eccentricity = 0.0167;
    constexpr double distanceTolerance = 1e-3;
    EXPECT_NEAR(january.distanceFactor, 1.0 / ((1.0 - eccentricity) * (1.0 - eccentricity)),
                distanceTolerance);
    EXPECT_NEAR(july.distanceFactor, 1.0 / ((1.0 + eccentricity) * (1.0 + eccentricity)),
                distanceTolerance);
    EXPECT_NEAR(january.extraterrestrialNormal, solarConstant * january.distanceFactor,
                irradianceTolerance);
    EXPECT_LE(january.extraterrestrialNormal, maximumBeamNormal);
}

// --- Solar time ---------------------------------------------------------------

struct HourAngleCase {
    std::string name;
    double longitude, timeZone;  // degrees east, hours ahead of UTC
    double equationOfTime;       // minutes
    double clockHours;           // local standard time
    double hourAngle;            // degrees, worked out by hand
};

// Shown by its name in test names and failure messages.
void PrintTo(const HourAngleCase& c, std::ostream* os) { *os << c.name; }

class HourAngleTest : public ::testing::TestWithParam<HourAngleCase> {};

TEST_P(HourAngleTest, ClockTimeTurnsIntoSolarTime) {
    const HourAngleCase& c = GetParam();
    Site site;
    site.longitude = c.longitude;
    site.timeZone = c.timeZone;
    EXPECT_NEAR(hourAngle(site, c.equationOfTime, c.clockHours), c.hourAngle, geometricTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, HourAngleTest,
    ::testing::Values(
        // On its zone's meridian the sun transits at 12:00 plus the equation of time.
        HourAngleCase{"OnTheMeridianAtNoon", 15.0, 1.0, 0.0, 12.0, 0.0},
        HourAngleCase{"OnTheMeridianMidAfternoon", 15.0, 1.0, 0.0, 15.0, 45.0},
        // Ten degrees west of the meridian: the sun transits 40 minutes late.
        HourAngleCase{"WestOfTheMeridianTransitsLate", 5.0, 1.0, 0.0, 12.0 + 40.0 / 60.0, 0.0},
        // In early November the sun runs 16.4 minutes ahead of the clock.
        HourAngleCase{"NovemberSunRunsAhead", 5.0, 1.0, 16.4, 12.0 + (40.0 - 16.4) / 60.0, 0.0},
        // One degree east of the 75th meridian west: transit at 11:56.
        HourAngleCase{"WesternHemisphere", -74.0, -5.0, 0.0, 12.0 - 4.0 / 60.0, 0.0},
        HourAngleCase{"Midnight", 15.0, 1.0, 0.0, 0.0, -180.0}),
    [](const ::testing::TestParamInfo<HourAngleCase>& info) { return info.param.name; });

// --- Solar noon at the equinoxes and solstices --------------------------------

struct NoonCase {
    std::string name;
    int day;                 // 0-based day of the year
    double latitude;         // degrees
    double almanacDeclination;  // degrees, at noon of that day
    double expectedAzimuth;  // degrees from south
};

// Shown by its name in test names and failure messages.
void PrintTo(const NoonCase& c, std::ostream* os) { *os << c.name; }

class SolarNoonTest : public ::testing::TestWithParam<NoonCase> {};

TEST_P(SolarNoonTest, ZenithIsLatitudeMinusDeclination) {
    const NoonCase& c = GetParam();
    Site site;
    site.latitude = c.latitude;
    SolarDay day;
    computeSolarDay(noonOf(c.day), day);
    // Clock time of solar noon: where the hour angle is zero.
    const double noonClock =
        solarNoon - (minutesOfTimePerDegree * (site.longitude - degreesPerHourOfSolarTime * site.timeZone) +
                     day.equationOfTime) /
                        minutesPerHour;
    EXPECT_NEAR(hourAngle(site, day.equationOfTime, noonClock), 0.0, geometricTolerance);

    SunPosition position;
    computeSunPosition(site.latitude, day, 0.0, position);
    EXPECT_NEAR(position.zenith, std::fabs(c.latitude - day.declination), geometricTolerance);
    EXPECT_NEAR(position.zenith, std::fabs(c.latitude - c.almanacDeclination), 0.5);
    EXPECT_NEAR(position.azimuth, c.expectedAzimuth, geometricTolerance);

    // The same instant through the clock-time entry point.
    SunPosition atClock;
    computeSunPositionAt(site, c.day * hoursPerDay + noonClock, atClock);
    // The series is now read at the clock time of solar noon rather than at
    // 12:00: the equation of time moves by seconds, the declination by up to
    // 0.4 degrees a day.
    EXPECT_NEAR(atClock.hourAngle, 0.0, 0.02);
    EXPECT_NEAR(atClock.zenith, position.zenith, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    EquinoxesAndSolstices, SolarNoonTest,
    ::testing::Values(NoonCase{"MarchEquinoxMidLatitude", 79, 45.0, 0.0, 0.0},
                      NoonCase{"JuneSolsticeMidLatitude", 171, 45.0, 23.44, 0.0},
                      NoonCase{"SeptemberEquinoxMidLatitude", 265, 45.0, 0.0, 0.0},
                      NoonCase{"DecemberSolsticeMidLatitude", 354, 45.0, -23.44, 0.0},
                      NoonCase{"JuneSolsticeNorthOfTheTropic", 171, 60.0, 23.44, 0.0},
                      NoonCase{"JuneSolsticeInTheTropicsSunInTheNorth", 171, 10.0, 23.44, 180.0},
                      NoonCase{"DecemberSolsticeSouthernHemisphere", 354, -33.9, -23.44, 180.0}),
    [](const ::testing::TestParamInfo<NoonCase>& info) { return info.param.name; });

// --- Worked examples of the textbook sun-angle relations ----------------------

struct SunAngleCase {
    std::string name;
    double latitude, declination, hourAngle;  // degrees
    double zenith, azimuth;                   // published results, degrees
};

// Shown by its name in test names and failure messages.
void PrintTo(const SunAngleCase& c, std::ostream* os) { *os << c.name; }

class SunAngleTest : public ::testing::TestWithParam<SunAngleCase> {};

TEST_P(SunAngleTest, MatchesThePublishedAngles) {
    const SunAngleCase& c = GetParam();
    const SunPosition position = sunAtHourAngle(c.latitude, c.declination, c.hourAngle);
    EXPECT_NEAR(position.zenith, c.zenith, textbookTolerance);
    EXPECT_NEAR(position.azimuth, c.azimuth, textbookTolerance);
    const Direction& s = position.direction;
    EXPECT_NEAR(s.east * s.east + s.north * s.north + s.up * s.up, 1.0, geometricTolerance);
}

// Latitude 43 degrees, 9:30 solar time on 13 February and 18:30 on 1 July.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, SunAngleTest,
    ::testing::Values(SunAngleCase{"FebruaryMorning", 43.0, -13.95, -37.5, 66.5, -40.0},
                      SunAngleCase{"JulyEvening", 43.0, 23.1, 97.5, 79.6, 112.0},
                      SunAngleCase{"EquinoxSunriseDueEast", 43.0, 0.0, -90.0, 90.0, -90.0},
                      SunAngleCase{"EquinoxSunsetDueWest", 43.0, 0.0, 90.0, 90.0, 90.0}),
    [](const ::testing::TestParamInfo<SunAngleCase>& info) { return info.param.name; });

// --- Sunrise and sunset -------------------------------------------------------

TEST(SunsetTest, MorningAndAfternoonMirrorEachOtherAboutSolarNoon) {
    const double latitude = 45.0, declination = 15.0;
    for (double w = 0.0; w <= 180.0; w += 7.5) {
        const SunPosition morning = sunAtHourAngle(latitude, declination, -w);
        const SunPosition afternoon = sunAtHourAngle(latitude, declination, w);
        EXPECT_NEAR(morning.zenith, afternoon.zenith, geometricTolerance) << w;
        if (w > 0.0 && w < 180.0) {
            EXPECT_NEAR(morning.azimuth, -afternoon.azimuth, geometricTolerance) << w;
        }
    }
}

TEST(SunsetTest, SunIsOnTheHorizonAtTheSunsetHourAngle) {
    for (double declination : {-obliquity, -10.0, 0.0, 10.0, obliquity}) {
        const double ws = sunsetHourAngle(45.0, declination);
        EXPECT_NEAR(sunAtHourAngle(45.0, declination, ws).zenith, 90.0, geometricTolerance);
        EXPECT_NEAR(sunAtHourAngle(45.0, declination, -ws).zenith, 90.0, geometricTolerance);
    }
    EXPECT_NEAR(sunsetHourAngle(45.0, 0.0), 90.0, geometricTolerance);  // twelve hours of day
}

TEST(SunsetTest, DayLengthAtTheSolsticesAtFortyFiveDegrees) {
    // 2 acos(-tan 45 tan 23.44) / 15: 15.43 h in June, 8.57 h in December.
    constexpr double hoursTolerance = 0.01;
    EXPECT_NEAR(2.0 * sunsetHourAngle(45.0, obliquity) / degreesPerHourOfSolarTime, 15.43,
                hoursTolerance);
    EXPECT_NEAR(2.0 * sunsetHourAngle(45.0, -obliquity) / degreesPerHourOfSolarTime, 8.57,
                hoursTolerance);
}

TEST(SunsetTest, PolarDayAndNightNeverGiveNaN) {
    EXPECT_EQ(sunsetHourAngle(70.0, obliquity), 180.0);
    EXPECT_EQ(sunsetHourAngle(70.0, -obliquity), 0.0);
    EXPECT_EQ(sunsetHourAngle(-70.0, obliquity), 0.0);
}

// --- Beam incidence on a tilted plane -----------------------------------------

struct NoonIncidenceCase {
    std::string name;
    double latitude, declination, tilt;  // degrees
};

// Shown by its name in test names and failure messages.
void PrintTo(const NoonIncidenceCase& c, std::ostream* os) { *os << c.name; }

class NoonIncidenceTest : public ::testing::TestWithParam<NoonIncidenceCase> {};

TEST_P(NoonIncidenceTest, SouthFacingPlaneSeesLatitudeMinusDeclinationMinusTilt) {
    const NoonIncidenceCase& c = GetParam();
    const SunPosition noon = sunAtHourAngle(c.latitude, c.declination, 0.0);
    const double incidence = angleFromCosine(cosIncidence(noon.direction, planeNormal(c.tilt, 0.0)));
    EXPECT_NEAR(incidence, std::fabs(c.latitude - c.declination - c.tilt), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    SolarNoon, NoonIncidenceTest,
    ::testing::Values(NoonIncidenceCase{"JuneFortyFiveDegrees", 45.0, obliquity, 45.0},
                      NoonIncidenceCase{"DecemberFortyFiveDegrees", 45.0, -obliquity, 45.0},
                      NoonIncidenceCase{"EquinoxTiltAtLatitudeFacesTheSun", 45.0, 0.0, 45.0},
                      NoonIncidenceCase{"EquinoxSteepPlane", 45.0, 0.0, 60.0},
                      NoonIncidenceCase{"JuneHorizontalPlane", 45.0, obliquity, 0.0},
                      NoonIncidenceCase{"DecemberFacadeInTheNorth", 60.0, -obliquity, 90.0}),
    [](const ::testing::TestParamInfo<NoonIncidenceCase>& info) { return info.param.name; });

// Latitude 43 degrees, 10:30 solar time on 13 February, a plane tilted 45
// degrees and turned 15 degrees west of south: cos(incidence) = 0.817.
TEST(IncidenceTest, WorkedExampleOfAPlaneTurnedWestOfSouth) {
    const SunPosition sun = sunAtHourAngle(43.0, -14.0, -22.5);
    const double cosine = cosIncidence(sun.direction, planeNormal(45.0, 15.0));
    EXPECT_NEAR(cosine, 0.817, 1e-3);
    EXPECT_NEAR(angleFromCosine(cosine), 35.2, textbookTolerance);
}

TEST(IncidenceTest, WestFacadeFacesTheSettingEquinoxSun) {
    const SunPosition sunset = sunAtHourAngle(45.0, 0.0, 90.0);
    EXPECT_NEAR(angleFromCosine(cosIncidence(sunset.direction, planeNormal(90.0, 90.0))), 0.0,
                1e-6);
    EXPECT_NEAR(angleFromCosine(cosIncidence(sunset.direction, planeNormal(90.0, -90.0))), 180.0,
                1e-6);
}

TEST(IncidenceTest, AngleFromCosineToleratesRoundingBeyondOne) {
    EXPECT_EQ(angleFromCosine(1.0 + 1e-15), 0.0);
    EXPECT_EQ(angleFromCosine(-1.0 - 1e-15), 180.0);
    EXPECT_NEAR(angleFromCosine(0.5), 60.0, geometricTolerance);
}

// --- Transposition to the plane -----------------------------------------------

struct TranspositionCase {
    std::string name;
    double global, diffuse;  // horizontal, W/m2
    double elevation;        // sun above the horizon, degrees
};

// Shown by its name in test names and failure messages.
void PrintTo(const TranspositionCase& c, std::ostream* os) { *os << c.name; }

class TranspositionTest : public ::testing::TestWithParam<TranspositionCase> {};

TEST_P(TranspositionTest, HorizontalPlaneKeepsTheHorizontalValues) {
    const TranspositionCase& c = GetParam();
    PlaneIrradiance plane;
    transposeToPlane({c.global, c.diffuse}, sunDueSouth(c.elevation), planeNormal(0.0, 0.0),
                     defaultGroundAlbedo, plane);
    EXPECT_NEAR(plane.total, c.global, irradianceTolerance * c.global + irradianceTolerance);
    EXPECT_EQ(plane.diffuse, c.diffuse);
    EXPECT_EQ(plane.groundReflected, 0.0);
    EXPECT_NEAR(plane.beam, c.global - c.diffuse, irradianceTolerance * c.global + irradianceTolerance);
}

TEST_P(TranspositionTest, PlaneFacingTheSunReceivesTheBeamNormal) {
    const TranspositionCase& c = GetParam();
    const double zenith = 90.0 - c.elevation;
    const SunPosition sun = sunAtHourAngle(45.0, 45.0 - zenith, 0.0);  // due south at noon
    ASSERT_NEAR(sun.zenith, zenith, geometricTolerance);
    const Direction normal = planeNormal(sun.zenith, sun.azimuth);
    ASSERT_NEAR(cosIncidence(sun.direction, normal), 1.0, geometricTolerance);
    PlaneIrradiance plane;
    transposeToPlane({c.global, c.diffuse}, sun.direction, normal, defaultGroundAlbedo, plane);
    const double cosZenith = sun.direction.up;
    const double beamNormal = (c.global - c.diffuse) / cosZenith;
    const double cosTilt = std::cos(zenith * radiansPerDegree);
    EXPECT_NEAR(plane.beam, beamNormal, 1e-9 * beamNormal + irradianceTolerance);
    EXPECT_NEAR(plane.skyDiffuse, c.diffuse * (1.0 + cosTilt) / 2.0, irradianceTolerance);
    EXPECT_NEAR(plane.groundReflected, defaultGroundAlbedo * c.global * (1.0 - cosTilt) / 2.0,
                irradianceTolerance);
    EXPECT_NEAR(plane.total, plane.beam + plane.diffuse, irradianceTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Skies, TranspositionTest,
    ::testing::Values(TranspositionCase{"ClearSummerNoon", 900.0, 110.0, 65.0},
                      TranspositionCase{"ClearWinterNoon", 420.0, 80.0, 21.5},
                      TranspositionCase{"HazyMorning", 300.0, 180.0, 25.0},
                      TranspositionCase{"Overcast", 120.0, 120.0, 40.0},
                      TranspositionCase{"LowSunAfterRain", 40.0, 25.0, 3.0}),
    [](const ::testing::TestParamInfo<TranspositionCase>& info) { return info.param.name; });

TEST(TranspositionEdgeTest, VerticalPlaneSeesHalfTheSkyAndHalfTheGround) {
    PlaneIrradiance plane;
    transposeToPlane({500.0, 200.0}, sunDueSouth(30.0), planeNormal(90.0, 0.0), 0.3, plane);
    EXPECT_NEAR(plane.skyDiffuse, 100.0, 1e-9);
    EXPECT_NEAR(plane.groundReflected, 0.3 * 500.0 / 2.0, 1e-9);
    // Beam normal 300 / 0.5 = 600 W/m2, at cos(incidence) = sqrt(0.75).
    EXPECT_NEAR(plane.beam, 600.0 * std::sqrt(0.75), 1e-9);
}

TEST(TranspositionEdgeTest, SunBehindThePlaneLeavesOnlyDiffuse) {
    const SunPosition evening = sunAtHourAngle(45.0, obliquity, 105.0);  // June, north-west
    ASSERT_GT(evening.direction.up, 0.0);
    const Direction normal = planeNormal(45.0, 0.0);
    ASSERT_LT(cosIncidence(evening.direction, normal), 0.0);
    PlaneIrradiance plane;
    transposeToPlane({150.0, 90.0}, evening.direction, normal, defaultGroundAlbedo, plane);
    EXPECT_EQ(plane.beam, 0.0);
    EXPECT_EQ(plane.total, plane.diffuse);
    EXPECT_GT(plane.diffuse, 0.0);
}

TEST(TranspositionEdgeTest, SunBelowTheHorizonGivesNoBeam) {
    const SunPosition night = sunAtHourAngle(45.0, 0.0, 120.0);
    ASSERT_LT(night.direction.up, 0.0);
    PlaneIrradiance plane;
    transposeToPlane({0.0, 0.0}, night.direction, planeNormal(45.0, 0.0), defaultGroundAlbedo, plane);
    EXPECT_EQ(plane.total, 0.0);
    EXPECT_FALSE(std::isnan(plane.beam));
}

TEST(TranspositionEdgeTest, GrazingSunCannotAmplifyTheBeamBeyondTheTopOfTheAtmosphere) {
    Direction sun;
    sun.up = 1e-6;
    sun.north = -1.0;
    PlaneIrradiance plane;
    transposeToPlane({5.0, 2.0}, sun, planeNormal(90.0, 0.0), defaultGroundAlbedo, plane);
    EXPECT_LE(plane.beam, maximumBeamNormal);
    EXPECT_NEAR(plane.beam, maximumBeamNormal, 1e-6);
}

// --- Decomposition of global into diffuse ---------------------------------------

TEST(ErbsTest, BranchesMeetAtTheirPublishedLimits) {
    // The quartic was fitted to meet the straight branches to within 1e-3.
    constexpr double joinTolerance = 1e-3;
    constexpr double below = 1e-12;
    EXPECT_NEAR(erbsDiffuseFraction(0.22), erbsDiffuseFraction(0.22 + below), joinTolerance);
    EXPECT_NEAR(erbsDiffuseFraction(0.80), erbsDiffuseFraction(0.80 + below), joinTolerance);
    EXPECT_NEAR(erbsDiffuseFraction(0.22), 0.9802, 1e-4);
    EXPECT_EQ(erbsDiffuseFraction(0.95), 0.165);
    EXPECT_EQ(erbsDiffuseFraction(0.0), 1.0);
    EXPECT_EQ(erbsDiffuseFraction(-0.1), 1.0);
}

TEST(ErbsTest, DiffuseShareFallsAsTheSkyClears) {
    double previous = erbsDiffuseFraction(0.0);
    for (double kt = 0.01; kt <= 1.0; kt += 0.01) {
        const double fraction = erbsDiffuseFraction(kt);
        EXPECT_LE(fraction, previous + 1e-3) << kt;  // within the joins' tolerance
        EXPECT_GE(fraction, 0.165 - 1e-3) << kt;
        EXPECT_LE(fraction, 1.0) << kt;
        previous = fraction;
    }
}

}  // namespace
}  // namespace tervalo
