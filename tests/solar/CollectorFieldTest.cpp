// The collector field's outlet temperature, heat balance and integration,
// with the default collector parameters.
#include "solar/CollectorField.h"
#include "support/Bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tervalo {
namespace {

using tervalo::testing::sameBits;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Published figures are rounded; each is compared within half a unit of its
// last printed decimal.
constexpr double twoDecimals = 0.5e-2;
constexpr double threeDecimals = 0.5e-3;
constexpr double fourDecimals = 0.5e-4;
constexpr double sixDecimals = 0.5e-6;

// 40 kg/(h m2) over 46.6 m2.
constexpr double runningFlow = 0.5177777777777778;  // kg/s

CollectorParameters defaultParameters() {
    CollectorParameters p;
    p.opticalEfficiency = 0.793;
    p.incidenceAngleCoefficient = 0.15;
    p.lossCoefficient1 = 4.04;
    p.lossCoefficient2 = 0.0182;
    p.heatCapacity = 4500.0;
    p.area = 46.6;
    p.solarFluidHeatCapacity = 3800.0;
    return p;
}

CollectorWeather sunnyWeather(double incidenceAngle) {
    CollectorWeather w;
    w.irradianceTotal = 800.0;
    w.irradianceDiffuse = 200.0;
    w.incidenceAngle = incidenceAngle;
    w.outdoorTemperature = 20.0;
    return w;
}

class CollectorFieldTest : public ::testing::Test {
protected:
    void SetUp() override { collector.initialize(); }

    // Brings the collector to a temperature with the given held inlet and flow,
    // through one update from the initial 30 degC.
    void hold(double temperature, double inletTemperature, double flow) {
        collector.update((temperature - initialCollectorTemperature) / 60.0, inletTemperature,
                         flow);
        ASSERT_TRUE(sameBits(collector.temperature(), temperature));
        ASSERT_TRUE(sameBits(collector.heldInletTemperature(), inletTemperature));
    }

    // One full step of the collector alone: balance, then the update with
    // the held inlet and flow kept as they are.
    CollectorHeatBalance step(const CollectorWeather& weather, const CollectorParameters& p) {
        const CollectorHeatBalance balance = collector.heatBalance(weather, p);
        collector.update(balance.temperatureRate, collector.heldInletTemperature(),
                         collector.heldFlow());
        return balance;
    }

    CollectorField collector;
    CollectorParameters parameters = defaultParameters();
};

TEST_F(CollectorFieldTest, FirstStepWithoutSunStandsAtThirty) {
    CollectorWeather night;
    night.outdoorTemperature = 10.0;
    EXPECT_TRUE(sameBits(collector.outletTemperature(), 30.0));
    EXPECT_TRUE(sameBits(collector.heldInletTemperature(), 50.0));
    EXPECT_TRUE(sameBits(collector.heldFlow(), 0.0));

    const CollectorHeatBalance b = step(night, parameters);
    EXPECT_TRUE(sameBits(b.meanTemperature, 30.0));
    EXPECT_TRUE(sameBits(b.temperatureDifference, 20.0));
    EXPECT_NEAR(b.specificGain, -88.08, twoDecimals);
    EXPECT_NEAR(b.temperatureRate, -0.019573, sixDecimals);
    EXPECT_NEAR(collector.temperature(), 28.8256, fourDecimals);
}

TEST_F(CollectorFieldTest, StandingFluidWithSun) {
    const CollectorHeatBalance b = step(sunnyWeather(30.0), parameters);
    EXPECT_TRUE(sameBits(b.incidenceAngleModifier, 0.9767949192431122));
    EXPECT_TRUE(sameBits(b.temperatureDifference, 10.0));
    EXPECT_NEAR(b.specificGain, 565.2790, fourDecimals);
    EXPECT_NEAR(collector.temperature(), 37.5371, fourDecimals);
}

TEST_F(CollectorFieldTest, FlowingFluidCarriesHeatAway) {
    hold(60.0, 50.0, runningFlow);
    EXPECT_TRUE(sameBits(collector.outletTemperature(), 70.0));

    const CollectorHeatBalance b = step(sunnyWeather(30.0), parameters);
    EXPECT_TRUE(sameBits(b.meanTemperature, 60.0));
    EXPECT_TRUE(sameBits(b.temperatureDifference, 40.0));
    EXPECT_NEAR(b.specificGain, -427.665, threeDecimals);
    EXPECT_NEAR(collector.temperature(), 54.2978, fourDecimals);

    // The gain's terms in their stated grouping; regrouping the optical or
    // the extracted term moves the last bits of these.
    EXPECT_TRUE(sameBits(b.specificGain, -427.66542186857157));
    EXPECT_TRUE(sameBits(collector.temperature(), 54.297794375085715));
}

TEST_F(CollectorFieldTest, UnroundStateKeepsTheGroupingOfEveryTerm) {
    // In this state each regrouping of the modifier (1 + b0 - b0 / cos), of the
    // optical term, of the loss (a2 dT dT + a1 dT), of the extracted term or
    // of the final difference changes the last bits of the gain.
    hold(90.87, 74.88, runningFlow);
    CollectorWeather weather;
    weather.irradianceTotal = 327.0;
    weather.irradianceDiffuse = 82.0;
    weather.incidenceAngle = 22.0;
    weather.outdoorTemperature = 12.6;
    const CollectorHeatBalance b = step(weather, parameters);
    EXPECT_TRUE(sameBits(b.incidenceAngleModifier, 0.98821978859836246));
    EXPECT_TRUE(sameBits(b.specificGain, -1527.4544958188344));
    EXPECT_TRUE(sameBits(b.temperatureRate, -0.33943433240418541));
    EXPECT_TRUE(sameBits(collector.temperature(), 70.503940055748885));
}

struct IncidenceCase {
    std::string name;
    double incidenceAngle;       // degrees
    double expectedModifier;     // compared bit for bit
    double expectedTemperature;  // after the update, degC, four decimals
};

class CollectorFieldIncidence : public CollectorFieldTest,
                                public ::testing::WithParamInterface<IncidenceCase> {};

TEST_P(CollectorFieldIncidence, ModifierCutsOffOnlyAboveEightyFive) {
    const IncidenceCase& c = GetParam();
    hold(60.0, 50.0, runningFlow);
    const CollectorHeatBalance b = step(sunnyWeather(c.incidenceAngle), parameters);
    EXPECT_TRUE(sameBits(b.incidenceAngleModifier, c.expectedModifier));
    EXPECT_NEAR(collector.temperature(), c.expectedTemperature, fourDecimals);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollectorFieldIncidence,
    ::testing::Values(IncidenceCase{"thirty", 30.0, 0.9767949192431122, 54.2978},
                      // Left negative as it comes out, not bounded at zero.
                      IncidenceCase{"exactlyCutoff", 85.0, -0.5710569868504785, 44.4782},
                      IncidenceCase{"aboveCutoff", 86.0, 0.0, 48.1010},
                      IncidenceCase{"plusInfinityIsAboveCutoff", inf, 0.0, 48.1010}),
    [](const auto& info) { return info.param.name; });

TEST_F(CollectorFieldTest, NanOrMinusInfiniteAngleLeavesTheTemperatureNan) {
    for (const double angle : {nan, -inf}) {
        collector.initialize();
        hold(60.0, 50.0, runningFlow);
        const CollectorHeatBalance b = step(sunnyWeather(angle), parameters);
        EXPECT_TRUE(std::isnan(b.incidenceAngleModifier)) << angle;
        EXPECT_TRUE(std::isnan(b.temperatureRate)) << angle;
        // The integrator's limits do not catch it; later steps keep it.
        step(sunnyWeather(30.0), parameters);
        EXPECT_TRUE(std::isnan(collector.temperature())) << angle;
    }
}

struct OutletCase {
    std::string name;
    double temperature;     // collector temperature, degC
    double flow;            // held flow, kg/s
    double expectedOutlet;  // degC
};

class CollectorFieldOutlet : public CollectorFieldTest,
                             public ::testing::WithParamInterface<OutletCase> {};

TEST_P(CollectorFieldOutlet, MirrorsTheInletOnlyWhileFlowing) {
    const OutletCase& c = GetParam();
    hold(c.temperature, 50.0, c.flow);
    EXPECT_TRUE(sameBits(collector.outletTemperature(), c.expectedOutlet));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollectorFieldOutlet,
    ::testing::Values(OutletCase{"flowing", 60.0, runningFlow, 70.0},
                      // An inlet warmer than the collector gives an outlet below it.
                      OutletCase{"inletWarmerThanCollector", 45.0, runningFlow, 40.0},
                      OutletCase{"standing", 60.0, 0.0, 60.0},
                      OutletCase{"negativeFlowCountsAsStanding", 60.0, -0.1, 60.0},
                      OutletCase{"nanFlowCountsAsStanding", 60.0, nan, 60.0}),
    [](const auto& info) { return info.param.name; });

TEST_F(CollectorFieldTest, FlowingMeanIsFormedFromOutletAndInlet) {
    // 2 x 30.2 - 8.2 rounds up to 52.2, so the mean lands one ulp above the
    // collector temperature.
    hold(30.2, 8.2, runningFlow);
    CollectorWeather night;
    const CollectorHeatBalance b = collector.heatBalance(night, parameters);
    EXPECT_TRUE(sameBits(collector.outletTemperature(), 52.2));
    EXPECT_TRUE(sameBits(b.meanTemperature, 30.200000000000003));
    EXPECT_TRUE(sameBits(b.temperatureDifference, 30.200000000000003));
}

TEST_F(CollectorFieldTest, WarmerInletHeatsTheCollector) {
    hold(45.0, 50.0, runningFlow);
    CollectorWeather night;
    night.outdoorTemperature = 45.0;
    // No sun and no loss at a mean of 45: only the fluid acts, and it brings heat.
    const CollectorHeatBalance b = step(night, parameters);
    EXPECT_TRUE(sameBits(b.temperatureDifference, 0.0));
    EXPECT_GT(b.specificGain, 0.0);
    EXPECT_GT(collector.temperature(), 45.0);
}

TEST_F(CollectorFieldTest, UpperLimitStopsTheTemperature) {
    hold(118.0, 50.0, 0.0);
    collector.update(0.1, 50.0, 0.0);
    EXPECT_TRUE(sameBits(collector.temperature(), 120.0));
}

TEST_F(CollectorFieldTest, ChangedParametersActOnTheNextBalanceAndLeaveTheState) {
    hold(60.0, 50.0, runningFlow);

    // The host doubles area and heat capacity between two steps. The state
    // stays as it was; the next balance extracts half of the 844.444 W/m2
    // that the default area gives, and integrates at half speed.
    CollectorParameters changed = parameters;
    changed.area = 2.0 * parameters.area;
    changed.heatCapacity = 2.0 * parameters.heatCapacity;
    const CollectorHeatBalance balance = collector.heatBalance(sunnyWeather(30.0), changed);
    EXPECT_TRUE(sameBits(collector.temperature(), 60.0));
    EXPECT_TRUE(sameBits(collector.outletTemperature(), 70.0));
    constexpr double expectedGain = -5.4432;                // -427.665 + 422.222, W/m2
    constexpr double expectedRate = expectedGain / 9000.0;  // K/s
    EXPECT_NEAR(balance.specificGain, expectedGain, fourDecimals);
    EXPECT_NEAR(balance.temperatureRate, expectedRate, fourDecimals / 9000.0);
}

TEST_F(CollectorFieldTest, UpdateHoldsThisStepsInletAndFlow) {
    collector.update(0.0, 42.5, runningFlow);
    EXPECT_TRUE(sameBits(collector.heldInletTemperature(), 42.5));
    EXPECT_TRUE(sameBits(collector.heldFlow(), runningFlow));
    EXPECT_TRUE(sameBits(collector.outletTemperature(), 17.5));  // 2 x 30 - 42.5
}

}  // namespace
}  // namespace tervalo
