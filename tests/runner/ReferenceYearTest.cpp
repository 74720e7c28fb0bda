#include "runner/ReferenceYear.h"
#include "weather/ClearSky.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace tervalo::runner {
namespace {

// The year's figures as the README states them.
constexpr double planeIrradiation = 1482.9;       // kWh/m2 in the collector plane
constexpr double horizontalIrradiation = 1434.2;  // kWh/m2 on the horizontal
constexpr double horizontalDiffuse = 646.3;       // kWh/m2 of it diffuse
constexpr double hotWaterDrawn = 1642.5;          // m3 by the building
constexpr double meanOutdoor = 12.0;              // degC
constexpr double meanColdWater = 12.5;            // degC
constexpr double printedIrradiationTolerance = 0.05;  // kWh/m2: the figures carry one decimal
constexpr double printedTemperatureTolerance = 0.005;  // degC
constexpr double volumeTolerance = 1e-6;               // m3: exact but for rounding

constexpr double kilowattHoursPerWattStep = stepSeconds / 3.6e6;  // kWh per W over a step
constexpr double cubicMetresPerLitrePerHourStep = stepSeconds / 3600.0 / 1000.0;
constexpr long stepsPerDay = minutesPerDay;
constexpr double minutesPerHour = 60.0;
constexpr double radiansPerDegree = 3.14159265358979323846 / 180.0;

// Sums and extremes of one pass over the default year.
struct YearFigures {
    double planeIrradiation = 0.0;       // kWh/m2
    double horizontalIrradiation = 0.0;  // kWh/m2
    double horizontalDiffuse = 0.0;      // kWh/m2
    double hotWaterDrawn = 0.0;          // m3
    double meanOutdoor = 0.0;            // degC
    double meanColdWater = 0.0;          // degC
    double monthlyOutdoor[12] = {};      // degC
    double monthlyColdWater[12] = {};    // degC
    long nonFinite = 0;                  // steps with any NaN or infinite input
    long negative = 0;                   // steps with negative irradiance or flow
    long diffuseAboveTotal = 0;          // steps with plane diffuse above plane total
    long litAtNight = 0;                 // steps with irradiance while the sun is down
    long incidenceOutOfRange = 0;        // steps with an angle outside 0..180, or under 90 at night
    double largestCoverChange = 0.0;     // between consecutive steps, 0..1
    double largestPlaneChange = 0.0;     // between consecutive steps, W/m2
    double largestOutdoorChange = 0.0;   // between consecutive steps, K
    double peakPlane = 0.0;              // W/m2
};

constexpr int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int monthOf(long step) {
    long day = step / stepsPerDay;
    int month = 0;
    while (day >= monthDays[month]) {
        day -= monthDays[month];
        ++month;
    }
    return month;
}

YearFigures measure(const ReferenceYear& year) {
    YearFigures f;
    ReferenceWeather w, previous;
    year.weatherAt(ReferenceYear::stepCount - 1, previous);
    for (long step = 0; step < ReferenceYear::stepCount; ++step) {
        year.weatherAt(step, w);
        const ExternalInputs in = year.inputsAt(step);
        f.planeIrradiation += in.irradianceTotal * kilowattHoursPerWattStep;
        f.horizontalIrradiation += w.horizontal.global * kilowattHoursPerWattStep;
        f.horizontalDiffuse += w.horizontal.diffuse * kilowattHoursPerWattStep;
        f.hotWaterDrawn += in.buildingDrawFlow * cubicMetresPerLitrePerHourStep;
        f.meanOutdoor += in.outdoorTemperature / ReferenceYear::stepCount;
        f.meanColdWater += in.coldWaterTemperature / ReferenceYear::stepCount;
        const int month = monthOf(step);
        const double monthSteps = monthDays[month] * static_cast<double>(stepsPerDay);
        f.monthlyOutdoor[month] += in.outdoorTemperature / monthSteps;
        f.monthlyColdWater[month] += in.coldWaterTemperature / monthSteps;

        const double values[] = {in.irradianceTotal,    in.irradianceDiffuse,
                                 in.incidenceAngle,     in.outdoorTemperature,
                                 in.coldWaterTemperature, in.buildingDrawFlow};
        if (std::any_of(std::begin(values), std::end(values),
                        [](double v) { return !std::isfinite(v); })) {
            ++f.nonFinite;
        }
        if (in.irradianceTotal < 0.0 || in.irradianceDiffuse < 0.0 || in.buildingDrawFlow < 0.0 ||
            w.horizontal.global < 0.0 || w.horizontal.diffuse < 0.0 || w.plane.beam < 0.0) {
            ++f.negative;
        }
        if (in.irradianceDiffuse > in.irradianceTotal) {
            ++f.diffuseAboveTotal;
        }
        const bool sunDown = w.cosZenith <= 0.0;
        if (sunDown && (in.irradianceTotal != 0.0 || w.horizontal.global != 0.0)) {
            ++f.litAtNight;
        }
        if (in.incidenceAngle < 0.0 || in.incidenceAngle > 180.0 ||
            (sunDown && in.incidenceAngle != 90.0)) {
            ++f.incidenceOutOfRange;
        }
        f.largestCoverChange =
            std::max(f.largestCoverChange, std::fabs(w.cloudCover - previous.cloudCover));
        f.largestPlaneChange =
            std::max(f.largestPlaneChange, std::fabs(w.plane.total - previous.plane.total));
        f.largestOutdoorChange = std::max(
            f.largestOutdoorChange, std::fabs(w.outdoorTemperature - previous.outdoorTemperature));
        f.peakPlane = std::max(f.peakPlane, in.irradianceTotal);
        previous = w;
    }
    return f;
}

class ReferenceYearFiguresTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        year_ = std::make_unique<ReferenceYear>();
        figures_ = measure(*year_);
    }
    static void TearDownTestSuite() { year_.reset(); }

    static std::unique_ptr<ReferenceYear> year_;
    static YearFigures figures_;
};

std::unique_ptr<ReferenceYear> ReferenceYearFiguresTest::year_;
YearFigures ReferenceYearFiguresTest::figures_;

// --- The year's documented sums -----------------------------------------------

TEST_F(ReferenceYearFiguresTest, IrradiationMatchesTheDocumentedSums) {
    EXPECT_NEAR(figures_.planeIrradiation, planeIrradiation, printedIrradiationTolerance);
    EXPECT_NEAR(figures_.horizontalIrradiation, horizontalIrradiation, printedIrradiationTolerance);
    EXPECT_NEAR(figures_.horizontalDiffuse, horizontalDiffuse, printedIrradiationTolerance);
}

TEST_F(ReferenceYearFiguresTest, HotWaterDrawnIsDwellingsTimesDailyVolumeTimesDays) {
    // 40 dwellings at 112.5 l a day over 365 days; the seasonal swing sums to zero.
    const double expected = 40.0 * defaultDailyHotWaterPerDwelling * referenceYearDays / 1000.0;
    EXPECT_NEAR(expected, hotWaterDrawn, volumeTolerance);
    EXPECT_NEAR(figures_.hotWaterDrawn, hotWaterDrawn, volumeTolerance);
}

TEST_F(ReferenceYearFiguresTest, MeanTemperaturesAreTheClimateMeans) {
    EXPECT_NEAR(figures_.meanOutdoor, meanOutdoor, printedTemperatureTolerance);
    EXPECT_NEAR(figures_.meanColdWater, meanColdWater, printedTemperatureTolerance);
}

// Winter is cold and summer warm, and the mains follow the air a month or so late.
TEST_F(ReferenceYearFiguresTest, SeasonsFallInTheRightMonths) {
    const double* air = figures_.monthlyOutdoor;
    const double* mains = figures_.monthlyColdWater;
    EXPECT_LT(std::max({air[0], air[1], air[11]}), std::min({air[5], air[6], air[7]}) - 10.0);
    const int coldestMains = static_cast<int>(std::min_element(mains, mains + 12) - mains);
    const int warmestMains = static_cast<int>(std::max_element(mains, mains + 12) - mains);
    EXPECT_EQ(coldestMains, 1);  // February
    EXPECT_EQ(warmestMains, 7);  // August
}

// --- Physical sanity over every step ------------------------------------------

TEST_F(ReferenceYearFiguresTest, NoNonFiniteOrNegativeValueAnywhere) {
    EXPECT_EQ(figures_.nonFinite, 0);
    EXPECT_EQ(figures_.negative, 0);
    EXPECT_EQ(figures_.diffuseAboveTotal, 0);
}

TEST_F(ReferenceYearFiguresTest, NightIsDarkAndItsIncidenceAngleGrazing) {
    EXPECT_EQ(figures_.litAtNight, 0);
    EXPECT_EQ(figures_.incidenceOutOfRange, 0);
}

TEST_F(ReferenceYearFiguresTest, ValuesChangeSmoothlyFromMinuteToMinute) {
    // Cloud times 3 h apart, blended by smoothstep: at most 1.5 / 180 per minute.
    EXPECT_LE(figures_.largestCoverChange, 1.5 / 180.0);
    EXPECT_LT(figures_.largestPlaneChange, 15.0);   // W/m2 per minute
    EXPECT_LT(figures_.largestOutdoorChange, 0.05);  // K per minute
}

TEST_F(ReferenceYearFiguresTest, PeakIrradianceStaysBelowTheClearSkyAtNormalIncidence) {
    EXPECT_GT(figures_.peakPlane, 800.0);
    EXPECT_LT(figures_.peakPlane, clearSkyGlobal(1.0) * 1.05);
}

// --- Determinism and the year's wrap-around -----------------------------------

bool sameBits(const ExternalInputs& a, const ExternalInputs& b) {
    const double x[] = {a.irradianceTotal, a.irradianceDiffuse, a.incidenceAngle,
                        a.outdoorTemperature, a.coldWaterTemperature, a.buildingDrawFlow};
    const double y[] = {b.irradianceTotal, b.irradianceDiffuse, b.incidenceAngle,
                        b.outdoorTemperature, b.coldWaterTemperature, b.buildingDrawFlow};
    for (int i = 0; i < 6; ++i) {
        if (std::bit_cast<std::uint64_t>(x[i]) != std::bit_cast<std::uint64_t>(y[i])) {
            return false;
        }
    }
    return true;
}

TEST(ReferenceYearTest, TwoInstancesGiveTheSameBits) {
    const auto first = std::make_unique<ReferenceYear>();
    const auto second = std::make_unique<ReferenceYear>();
    long differing = 0;
    for (long step = 0; step < ReferenceYear::stepCount; ++step) {
        differing += sameBits(first->inputsAt(step), second->inputsAt(step)) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
}

TEST(ReferenceYearTest, AnotherSeedGivesAnotherYearOfTheSameClimate) {
    ReferenceYearOptions options;
    options.cloudSeed = 12345;
    const auto other = std::make_unique<ReferenceYear>(options);
    const auto standard = std::make_unique<ReferenceYear>();
    const YearFigures figures = measure(*other);
    // Same statistics, so the sums agree to within the year-to-year spread.
    EXPECT_NEAR(figures.horizontalIrradiation, horizontalIrradiation, 0.05 * horizontalIrradiation);
    EXPECT_NEAR(figures.hotWaterDrawn, hotWaterDrawn, volumeTolerance);
    EXPECT_NEAR(figures.meanOutdoor, meanOutdoor, printedTemperatureTolerance);
    const long noonInApril = 100 * stepsPerDay + 12 * 60;
    EXPECT_NE(other->inputsAt(noonInApril).irradianceTotal,
              standard->inputsAt(noonInApril).irradianceTotal);
}

TEST(ReferenceYearTest, StepsOutsideTheYearWrapAroundIt) {
    const auto year = std::make_unique<ReferenceYear>();
    for (long step : {0L, 1L, 700L, 263000L, ReferenceYear::stepCount - 1}) {
        EXPECT_TRUE(sameBits(year->inputsAt(step + ReferenceYear::stepCount), year->inputsAt(step)))
            << step;
        EXPECT_TRUE(sameBits(year->inputsAt(step - ReferenceYear::stepCount), year->inputsAt(step)))
            << step;
    }
}

TEST(ReferenceYearTest, NewYearJoinsTheEndOfTheYearSmoothly) {
    const auto year = std::make_unique<ReferenceYear>();
    const ExternalInputs last = year->inputsAt(ReferenceYear::stepCount - 1);
    const ExternalInputs first = year->inputsAt(0);
    EXPECT_NEAR(last.outdoorTemperature, first.outdoorTemperature, 0.05);
    EXPECT_NEAR(last.coldWaterTemperature, first.coldWaterTemperature, 1e-3);
    EXPECT_NEAR(last.buildingDrawFlow, first.buildingDrawFlow, 1.0);
}

// --- Agreement with the sun-position module -----------------------------------

TEST(ReferenceYearTest, SunAndPlaneAgreeWithTheSunPositionFunctions) {
    const auto year = std::make_unique<ReferenceYear>();
    const Site site = year->options().site;
    const Direction normal = planeNormal(site.collectorTilt, site.collectorAzimuth);
    // The year takes each day's declination at noon: within 0.2 degrees all day.
    constexpr double dailyDeclinationDrift = 0.25;  // degrees
    constexpr double irradianceAgreement = 1e-9;    // relative
    int daylightSamples = 0;
    for (long step = 17; step < ReferenceYear::stepCount; step += 997) {
        ReferenceWeather w;
        year->weatherAt(step, w);
        SunPosition sun;
        computeSunPositionAt(site, (step + 0.5) / minutesPerHour, sun);
        EXPECT_NEAR(std::acos(w.cosZenith), std::acos(sun.direction.up),
                    dailyDeclinationDrift * radiansPerDegree)
            << step;
        if (sun.direction.up <= 0.02 || w.cosZenith <= 0.0) {
            continue;
        }
        ++daylightSamples;
        EXPECT_NEAR(w.incidenceAngle, angleFromCosine(cosIncidence(sun.direction, normal)),
                    dailyDeclinationDrift)
            << step;
        // The plane values are the transposition of the horizontal ones.
        PlaneIrradiance plane;
        const double cosTheta = std::cos(w.incidenceAngle * radiansPerDegree);
        transposeBeamNormal((w.horizontal.global - w.horizontal.diffuse) / w.cosZenith,
                            w.horizontal, cosTheta, normal.up, defaultGroundAlbedo, plane);
        EXPECT_NEAR(w.plane.total, plane.total, irradianceAgreement * plane.total + 1e-9) << step;
        EXPECT_NEAR(w.plane.diffuse, plane.diffuse, irradianceAgreement * plane.diffuse + 1e-9)
            << step;
    }
    EXPECT_GT(daylightSamples, 200);
}

// --- The sky and the load -----------------------------------------------------

TEST(ClearSkyTest, HaurwitzGlobalAtTheZenithAndWithTheSunDown) {
    // 1098 exp(-0.057) W/m2 under a sun overhead.
    EXPECT_NEAR(clearSkyGlobal(1.0), 1037.16, 0.01);
    EXPECT_NEAR(clearSkyGlobal(0.5), 0.5 * 1098.0 * std::exp(-0.114), 1e-9);
    EXPECT_EQ(clearSkyGlobal(0.0), 0.0);
    EXPECT_EQ(clearSkyGlobal(-0.3), 0.0);
}

TEST(ClearSkyTest, OvercastPassesAQuarterOfTheClearSky) {
    EXPECT_EQ(cloudTransmittance(0.0), 1.0);
    EXPECT_NEAR(cloudTransmittance(1.0), 0.25, 1e-12);
    EXPECT_NEAR(cloudTransmittance(0.5), 1.0 - 0.75 * std::pow(0.5, 3.4), 1e-12);  // 0.929
}

struct DrawCase {
    std::string name;
    double dwellings;       // in the building
    double dailyPerDwelling;  // l/day
};

// Shown by its name in test names and failure messages.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class DrawProfileTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawProfileTest, DayDrawsItsVolumeWithMorningAndEveningPeaks) {
    const DrawCase& c = GetParam();
    ReferenceYearOptions options;
    options.buildingDwellingCount = c.dwellings;
    options.dailyHotWaterPerDwelling = c.dailyPerDwelling;
    const auto year = std::make_unique<ReferenceYear>(options);
    // Around the equinox the seasonal factor is 1 within a quarter of a per cent.
    const long day = 105;  // 16 April
    double hourly[24] = {};
    double litres = 0.0;
    for (long m = 0; m < stepsPerDay; ++m) {
        const double flow = year->inputsAt(day * stepsPerDay + m).buildingDrawFlow;
        hourly[m / 60] += flow / 60.0;
        litres += flow / 60.0;
    }
    const double nominal = c.dwellings * c.dailyPerDwelling;
    EXPECT_NEAR(litres, nominal, 0.01 * nominal);
    const int morningPeak = static_cast<int>(std::max_element(hourly, hourly + 12) - hourly);
    const int eveningPeak = static_cast<int>(std::max_element(hourly + 12, hourly + 24) - hourly);
    EXPECT_EQ(morningPeak, 7);
    EXPECT_TRUE(eveningPeak == 19 || eveningPeak == 20) << eveningPeak;
    // The small hours draw little: under 2 % of the day between 01:00 and 05:00.
    EXPECT_LT(hourly[1] + hourly[2] + hourly[3] + hourly[4], 0.02 * nominal);
    // The morning peak hour carries about a seventh of the day.
    EXPECT_NEAR(hourly[7] / nominal, 0.14, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Buildings, DrawProfileTest,
    ::testing::Values(DrawCase{"DefaultBuilding", 40.0, defaultDailyHotWaterPerDwelling},
                      DrawCase{"SmallBuildingOfFrugalHouseholds", 6.0, 80.0},
                      DrawCase{"LargeEstate", 250.0, 140.0}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return info.param.name; });

TEST(ReferenceYearTest, HorizontalCollectorReceivesTheHorizontalIrradiance) {
    ReferenceYearOptions options;
    options.site.collectorTilt = 0.0;
    const auto year = std::make_unique<ReferenceYear>(options);
    for (long step = 3; step < ReferenceYear::stepCount; step += 1009) {
        ReferenceWeather w;
        year->weatherAt(step, w);
        EXPECT_NEAR(w.plane.total, w.horizontal.global, 1e-9 * w.horizontal.global + 1e-12)
            << step;
        EXPECT_EQ(w.plane.diffuse, w.horizontal.diffuse) << step;
    }
}

TEST(ReferenceYearTest, CollectorFacingNorthGathersFarLessThanFacingSouth) {
    ReferenceYearOptions north;
    north.site.collectorAzimuth = 180.0;
    const auto northYear = std::make_unique<ReferenceYear>(north);
    const YearFigures figures = measure(*northYear);
    EXPECT_LT(figures.planeIrradiation, 0.7 * planeIrradiation);
    EXPECT_NEAR(figures.horizontalIrradiation, horizontalIrradiation, printedIrradiationTolerance);
}

}  // namespace
}  // namespace tervalo::runner
