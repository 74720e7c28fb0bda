// The summary arithmetic on given meters: each indicator's definition, the
// ratios that are not available and the months the step count implies.
#include "runner/Summary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>

#include "model/Model.h"
#include "runner/Calendar.h"
#include "support/Bits.h"
#include "support/PlantMeters.h"
#include "support/Scenario.h"

namespace tervalo::runner {
namespace {

using testing::plantMeters;
using testing::solarTotal, testing::backupTotal, testing::lossTotal, testing::deliveredTotal,
    testing::demandTotal, testing::collector, testing::pipeLoss, testing::irradiation;

TEST(Summary, ChannelNamesStandWhereTheRecordPutsTheirFields) {
    EXPECT_EQ(outputChannelTable[Channel::tankDrawEnergy1].field, &ExternalOutputs::tankDrawEnergy1);
    EXPECT_EQ(outputChannelTable[collector].field, &ExternalOutputs::collectorEnergy);
    EXPECT_EQ(outputChannelTable[irradiation].name, "irradiationPerArea");
    EXPECT_EQ(Channel::tankDrawEnergy1, 0u);
    EXPECT_EQ(collector, 16u);
    EXPECT_EQ(pipeLoss, 17u);
    EXPECT_EQ(solarTotal, 29u);
    EXPECT_EQ(irradiation, 32u);
}

TEST(Summary, IndicatorsFollowTheirDefinitions) {
    const Indicators indicators = computeIndicators(plantMeters(), 40.0);
    EXPECT_EQ(indicators.solarFraction, 300.0 / (300.0 + 700.0));
    EXPECT_EQ(indicators.tapComfort, 990.0 / 1000.0);
    EXPECT_EQ(indicators.collectorYieldPerArea, 400.0 / 40.0);
    EXPECT_EQ(indicators.collectorEfficiency, 400.0 / (20.0 * 40.0));
    EXPECT_EQ(indicators.pipeLossShare, 50.0 / 400.0);
    EXPECT_EQ(indicators.tankLosses, 150.0);
    EXPECT_EQ(indicators.tankLossShare, 150.0 / 1000.0);
}

// The indicators of two days of the synthetic scenario at the default
// parameters, pinned to the bit: every meter of a real run differs from the
// others, so no indicator passes with another's numerator or denominator.
TEST(Summary, IndicatorsOfASmallRunKeepTheirBits) {
    ModelInstance instance;
    instance.model.initialize();
    for (long step = 0; step < 2 * testing::stepsPerDay; ++step) {
        instance.inputs = testing::scenarioInputs(step);
        instance.model.step();
    }
    MeterArray meters{};
    for (std::size_t i = 0; i < meterCount; ++i) {
        meters[i] = instance.outputs.*outputChannelTable[i].field;
    }
    const Indicators indicators = computeIndicators(meters, instance.parameters.collectorArea);

    struct Pinned {
        const char* name;
        std::optional<double> value;
        std::uint64_t expectedBits;
    };
    const Pinned pinned[] = {
        {"solarFraction", indicators.solarFraction, 0x3fd627fb23230479},
        {"tapComfort", indicators.tapComfort, 0x3fef8c5225d0aaff},
        {"collectorYieldPerArea", indicators.collectorYieldPerArea, 0x40206fee67b85fe8},
        {"collectorEfficiency", indicators.collectorEfficiency, 0x3fe320287ae8ae95},
        {"pipeLossShare", indicators.pipeLossShare, 0x3fbe1039d77c4d43},
        {"tankLosses", indicators.tankLosses, 0x40532352de894fee},
        {"tankLossShare", indicators.tankLossShare, 0x3fb4518f13ba5a90},
    };
    for (const Pinned& indicator : pinned) {
        ASSERT_TRUE(indicator.value.has_value()) << indicator.name;
        EXPECT_TRUE(testing::sameBits(*indicator.value, std::bit_cast<double>(indicator.expectedBits)))
            << indicator.name;
    }
}

TEST(Summary, RatiosWithoutDenominatorAreNotAvailable) {
    MeterArray meters{};  // a run without sun, draw-off or backup
    const Indicators none = computeIndicators(meters, 46.6);
    EXPECT_FALSE(none.solarFraction);
    EXPECT_FALSE(none.tapComfort);
    EXPECT_FALSE(none.collectorEfficiency);
    EXPECT_FALSE(none.pipeLossShare);
    EXPECT_FALSE(none.tankLossShare);
    EXPECT_EQ(none.collectorYieldPerArea, 0.0);
    EXPECT_FALSE(computeIndicators(meters, 0.0).collectorYieldPerArea);

    meters = plantMeters();
    meters[collector] = std::numeric_limits<double>::quiet_NaN();
    const Indicators poisoned = computeIndicators(meters, 46.6);
    EXPECT_FALSE(poisoned.collectorYieldPerArea);
    EXPECT_TRUE(poisoned.solarFraction);
}

TEST(Calendar, MonthsFollowTheStepCountFromTheFirstOfJanuary) {
    using namespace calendar;
    EXPECT_EQ(calendarMonth(0).firstStep, 0);
    EXPECT_EQ(calendarMonth(0).lastStep, 31 * stepsPerDay);
    EXPECT_EQ(calendarMonth(1).lastStep, (31 + 28) * stepsPerDay);
    EXPECT_EQ(calendarMonth(11).firstStep, 334 * stepsPerDay);
    EXPECT_EQ(calendarMonth(11).lastStep, stepsPerYear);
    EXPECT_EQ(stepsPerYear, 525600);
    const CalendarMonth secondJanuary = calendarMonth(12);
    EXPECT_EQ(secondJanuary.year, 2);
    EXPECT_EQ(secondJanuary.month, 0);
    EXPECT_EQ(secondJanuary.firstStep, stepsPerYear);
}

TEST(Summary, AWithinAMonthRunHasNoMonthTable) {
    EXPECT_TRUE(summarizeRun(31 * calendar::stepsPerDay, plantMeters(), {plantMeters()}, 46.6)
                    .months.empty());
}

TEST(Summary, MonthsAreTheDifferencesOfTheMetersAtTheirEnds) {
    MeterArray january{}, february{}, end{};
    january[collector] = 100.0;
    february[collector] = 250.0;
    end[collector] = 260.0;
    january[solarTotal] = 10.0;
    february[solarTotal] = 30.0;
    end[solarTotal] = 31.0;
    const long steps = calendar::calendarMonth(2).firstStep + 90;  // 90 steps into March
    const RunSummary summary = summarizeRun(steps, end, {january, february}, 46.6);
    ASSERT_EQ(summary.months.size(), 3u);
    EXPECT_EQ(summary.months[0].energies[collector], 100.0);
    EXPECT_EQ(summary.months[1].energies[collector], 150.0);
    EXPECT_EQ(summary.months[2].energies[collector], 10.0);
    EXPECT_EQ(summary.months[1].energies[solarTotal], 20.0);
    EXPECT_EQ(summary.months[0].stepCount, 31 * calendar::stepsPerDay);
    EXPECT_EQ(summary.months[2].stepCount, 90);
    EXPECT_EQ(summary.months[2].firstStep, 59 * calendar::stepsPerDay);
    EXPECT_EQ(summary.months[1].indicators.solarFraction, 1.0);  // no backup at all
    EXPECT_EQ(summary.totals[collector], 260.0);
}

}  // namespace
}  // namespace tervalo::runner
