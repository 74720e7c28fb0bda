// Observing the plant: a trace changes no bit of the meters and its tank
// temperatures stay between the coldest water and the hottest heat source;
// comfort and stagnation count the minutes they say they count; the figures,
// read from the model's state, are those of a plant sample taken every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "model/ParameterTable.h"
#include "runner/Observers.h"
#include "runner/PlantFigures.h"
#include "runner/PlantState.h"
#include "runner/PlantTrace.h"
#include "runner/ReferenceYear.h"
#include "runner/Sources.h"
#include "support/Bits.h"

namespace tervalo::runner {
namespace {

using tervalo::testing::sameBits;

// One set of inputs held for `steps` steps.
class ConstantSource : public InputSource {
public:
    ConstantSource(const ExternalInputs& inputs, long steps) : inputs_(inputs), steps_(steps) {}

    bool next(SourceRow& row, Status&) override {
        if (done_) {
            return false;
        }
        done_ = true;
        row = SourceRow{.inputs = inputs_, .changes = {}, .steps = steps_};
        return true;
    }

private:
    ExternalInputs inputs_;
    long steps_;
    bool done_ = false;
};

class MeterKeeper : public RunObserver {
public:
    void afterStep(long, const MeterArray& meters) override { last = meters; }
    MeterArray last{};
};

TEST(PlantTrace, ObservingTheReferenceYearChangesNoBitAndStaysWithinPhysicalBounds) {
    const ReferenceYear year;
    const Parameters parameters = defaultParameters();

    MonthEndObserver plainMonths;
    MeterKeeper plainMeters;
    {
        ReferenceYearSource source(year, ReferenceYear::stepCount);
        RunObserver* observers[] = {&plainMonths, &plainMeters};
        ASSERT_TRUE(Simulation(parameters).run(source, observers).ok());
    }

    std::ostringstream trace;
    PlantTraceObserver tracer(trace, calendar::stepsPerDay);
    PlantFiguresObserver figures;
    MonthEndObserver tracedMonths;
    MeterKeeper tracedMeters;
    {
        ReferenceYearSource source(year, ReferenceYear::stepCount);
        RunObserver* observers[] = {&tracer, &figures, &tracedMonths, &tracedMeters};
        ASSERT_TRUE(Simulation(parameters).run(source, observers).ok());
    }

    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        EXPECT_TRUE(sameBits(tracedMeters.last[channel], plainMeters.last[channel])) << "channel " << channel;
    }
    ASSERT_EQ(tracedMonths.monthEnds().size(), plainMonths.monthEnds().size());
    for (std::size_t month = 0; month < plainMonths.monthEnds().size(); ++month) {
        for (std::size_t channel = 0; channel < meterCount; ++channel) {
            EXPECT_TRUE(sameBits(tracedMonths.monthEnds()[month][channel],
                                 plainMonths.monthEnds()[month][channel]))
                << "month " << month << " channel " << channel;
        }
    }

    // Header plus one row a day.
    const std::string text = trace.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 365);

    // No node colder than the coldest mains water; none hotter than the
    // hottest source of heat: the collector outlet, or the supply of a backup
    // coil (set temperature + 10 K), which caps an electric element too, since
    // its thermostat stops it near the set temperature.
    double coldest = year.inputsAt(0).coldWaterTemperature;
    for (long step = 0; step < ReferenceYear::stepCount; ++step) {
        coldest = std::min(coldest, year.inputsAt(step).coldWaterTemperature);
    }
    const PlantFigures& f = figures.figures();
    const double backupCoilSupply = parameters.backupSetpointTemperature4 + 10.0;
    EXPECT_GE(f.lowestTankTemperature, coldest);
    EXPECT_LE(f.highestTankTemperature, std::max(f.highestCollectorTemperature, backupCoilSupply));
    EXPECT_EQ(f.steps, ReferenceYear::stepCount);
}

// Compares, after every step, the states-only sample and the stored heats
// alone with the full sample.
class SampleComparer : public RunObserver {
public:
    void afterStep(long, const MeterArray&) override {}
    void observePlant(long stepsDone, const PlantView& plant) override {
        const PlantSample states = samplePlantStates(plant);
        const PlantSample full = samplePlant(plant);
        const auto differ = [&](double a, double b, const char* field) {
            if (!sameBits(a, b) && mismatches++ == 0) {
                first = "step " + std::to_string(stepsDone) + ": " + field;
            }
        };
        differ(states.collectorTemperature, full.collectorTemperature, "collectorTemperature");
        differ(states.collectorOutletTemperature, full.collectorOutletTemperature, "collectorOutletTemperature");
        differ(states.loopFlow, full.loopFlow, "loopFlow");
        differ(states.pumpCommand, full.pumpCommand, "pumpCommand");
        differ(states.tapSetpointTemperature, full.tapSetpointTemperature, "tapSetpointTemperature");
        for (int type = 0; type < dwellingTypeCount; ++type) {
            const DwellingSample& a = states.dwellings[type];
            const DwellingSample& b = full.dwellings[type];
            for (int node = 0; node < tankNodeCount; ++node) {
                differ(a.nodeTemperatures[node], b.nodeTemperatures[node], "nodeTemperatures");
            }
            differ(a.tapTemperature, b.tapTemperature, "tapTemperature");
            differ(a.tapDrawFlow, b.tapDrawFlow, "tapDrawFlow");
            differ(a.thermostatOn, b.thermostatOn, "thermostatOn");
            differ(a.tankStoredHeat, 0.0, "tankStoredHeat left at 0");
            differ(a.branchStoredHeat, 0.0, "branchStoredHeat left at 0");
        }
        PlantSample heats;
        addStoredHeats(plant, heats);
        differ(heats.collectorStoredHeat, full.collectorStoredHeat, "collectorStoredHeat alone");
        differ(heats.primaryStoredHeat, full.primaryStoredHeat, "primaryStoredHeat alone");
        for (int type = 0; type < dwellingTypeCount; ++type) {
            differ(heats.dwellings[type].tankStoredHeat, full.dwellings[type].tankStoredHeat, "tankStoredHeat alone");
            differ(heats.dwellings[type].branchStoredHeat, full.dwellings[type].branchStoredHeat,
                   "branchStoredHeat alone");
        }
        differ(states.collectorStoredHeat, 0.0, "collectorStoredHeat left at 0");
        differ(states.primaryStoredHeat, 0.0, "primaryStoredHeat left at 0");
        storedHeatSeen = storedHeatSeen || full.dwellings[0].tankStoredHeat > 0.0;
    }
    long mismatches = 0;
    std::string first;
    bool storedHeatSeen = false;
};

TEST(PlantSample, TheStatesAndTheStoredHeatsAloneAreThoseOfTheFullSample) {
    // The first two days of the reference year, with their draw-offs and pump runs.
    const ReferenceYear year;
    ReferenceYearSource source(year, 2 * calendar::stepsPerDay);
    SampleComparer comparer;
    RunObserver* observers[] = {&comparer};
    ASSERT_TRUE(Simulation(defaultParameters()).run(source, observers).ok());
    EXPECT_EQ(comparer.mismatches, 0) << comparer.first;
    EXPECT_TRUE(comparer.storedHeatSeen);
}

struct FiguresCase {
    const char* name;
    double beam;          // beam irradiance at normal incidence, W/m2, with 100 W/m2 diffuse
    double drawFlow;      // building draw-off, l/h
    const char* setting;  // one parameter changed, or ""
    double value;         // its value
    bool shortTap1;       // the type-1 taps fall short of their set temperature
    bool stagnation;      // the pump's overheat limit acts
};

void PrintTo(const FiguresCase& c, std::ostream* out) { *out << c.name; }

class PlantFiguresTest : public ::testing::TestWithParam<FiguresCase> {};

// A day of constant weather: 35 degC outside, mains at 15 degC.
TEST_P(PlantFiguresTest, CountsTheMinutesTheyName) {
    const FiguresCase& c = GetParam();
    Parameters parameters = defaultParameters();
    if (*c.setting != '\0') {
        parameters.*findParameter(c.setting)->field = c.value;
    }
    const ExternalInputs inputs{.irradianceTotal = c.beam + 100.0,
                                .irradianceDiffuse = 100.0,
                                .incidenceAngle = 0.0,
                                .outdoorTemperature = 35.0,
                                .coldWaterTemperature = 15.0,
                                .buildingDrawFlow = c.drawFlow};
    ConstantSource source(inputs, calendar::stepsPerDay);
    PlantFiguresObserver figures;
    RunObserver* observers[] = {&figures};
    ASSERT_TRUE(Simulation(parameters).run(source, observers).ok());

    const PlantFigures& f = figures.figures();
    const TapComfort& tap1 = f.taps[0];
    EXPECT_EQ(tap1.discomfortMinutes > 0, c.shortTap1);
    if (c.shortTap1) {
        // Never more than the whole rise from mains water to the set temperature.
        EXPECT_GT(tap1.worstShortfall, 1.0);
        EXPECT_LE(tap1.worstShortfall, parameters.tapSetpointTemperature - inputs.coldWaterTemperature);
    } else {
        EXPECT_EQ(tap1.worstShortfall, 0.0);
    }
    for (int type = 1; type < dwellingTypeCount; ++type) {
        EXPECT_EQ(f.taps[type].discomfortMinutes, 0) << "type " << type + 1;
    }
    EXPECT_EQ(f.stagnationMinutes > 0, c.stagnation);
    if (c.stagnation) {
        EXPECT_GT(f.highestCollectorTemperature, stagnationTemperature);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantFiguresTest,
    ::testing::Values(
        FiguresCase{"WarmTanksDrawnHard", 0.0, 600.0, "", 0.0, false, false},
        FiguresCase{"Type1BackupBelowTheTaps", 0.0, 600.0, "backupSetpointTemperature1", 40.0, true, false},
        FiguresCase{"ColdTankNothingDrawn", 0.0, 0.0, "backupSetpointTemperature1", 30.0, false, false},
        FiguresCase{"StrongSunRatedFlow", 1000.0, 0.0, "", 0.0, false, false},
        FiguresCase{"StrongSunSlowLoop", 1000.0, 0.0, "collectorSpecificFlow", 2.0, false, true}),
    [](const ::testing::TestParamInfo<FiguresCase>& info) { return std::string(info.param.name); });

// The plant figures as a whole sample of every step gives them: each node,
// tap and outlet taken in order, every step.
class SampledFigures : public RunObserver {
public:
    void afterStep(long, const MeterArray&) override {}
    void observePlant(long stepsDone, const PlantView& plant) override {
        const PlantSample sample = samplePlantStates(plant);
        const double outletSeen = outletSeen_;
        outletSeen_ = sample.collectorOutletTemperature;
        if (stepsDone == 0) {
            return;
        }
        ++f.steps;
        if (isStagnating(outletSeen, sample.pumpCommand)) {
            ++f.stagnationMinutes;
        }
        f.highestCollectorTemperature = std::max(f.highestCollectorTemperature, sample.collectorOutletTemperature);
        for (int type = 0; type < dwellingTypeCount; ++type) {
            const DwellingSample& dwelling = sample.dwellings[type];
            for (const double node : dwelling.nodeTemperatures) {
                f.highestTankTemperature = std::max(f.highestTankTemperature, node);
                f.lowestTankTemperature = std::min(f.lowestTankTemperature, node);
            }
            const double shortfall = sample.tapSetpointTemperature - dwelling.tapTemperature;
            if (dwelling.tapDrawFlow > 0.0 && shortfall > comfortTolerance) {
                ++f.taps[type].discomfortMinutes;
                f.taps[type].worstShortfall = std::max(f.taps[type].worstShortfall, shortfall);
            }
        }
    }
    PlantFigures f;

private:
    double outletSeen_ = 0.0;
};

struct SameFiguresCase {
    const char* name;
    const char* setting;  // one parameter changed, or ""
    double value;         // its value
    long steps;           // of the reference year
    bool tapsShort;       // some taps fall short: the comfort figures are tried
};

void PrintTo(const SameFiguresCase& c, std::ostream* out) { *out << c.name; }

class PlantFiguresAsSampled : public ::testing::TestWithParam<SameFiguresCase> {};

TEST_P(PlantFiguresAsSampled, GiveTheSameBits) {
    const SameFiguresCase& c = GetParam();
    Parameters parameters = defaultParameters();
    if (*c.setting != '\0') {
        parameters.*findParameter(c.setting)->field = c.value;
    }
    const ReferenceYear year;
    ReferenceYearSource source(year, c.steps);
    PlantFiguresObserver figures;
    SampledFigures sampled;
    RunObserver* observers[] = {&figures, &sampled};
    ASSERT_TRUE(Simulation(parameters).run(source, observers).ok());

    const PlantFigures& a = figures.figures();
    const PlantFigures& b = sampled.f;
    EXPECT_EQ(a.steps, c.steps);
    EXPECT_EQ(a.steps, b.steps);
    EXPECT_EQ(a.stagnationMinutes, b.stagnationMinutes);
    EXPECT_TRUE(sameBits(a.highestCollectorTemperature, b.highestCollectorTemperature));
    EXPECT_TRUE(sameBits(a.highestTankTemperature, b.highestTankTemperature));
    EXPECT_TRUE(sameBits(a.lowestTankTemperature, b.lowestTankTemperature));
    long shortMinutes = 0;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        EXPECT_EQ(a.taps[type].discomfortMinutes, b.taps[type].discomfortMinutes) << "type " << type + 1;
        EXPECT_TRUE(sameBits(a.taps[type].worstShortfall, b.taps[type].worstShortfall)) << "type " << type + 1;
        shortMinutes += a.taps[type].discomfortMinutes;
    }
    EXPECT_EQ(shortMinutes > 0, c.tapsShort);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantFiguresAsSampled,
    ::testing::Values(
        SameFiguresCase{"TheWholeYear", "", 0.0, ReferenceYear::stepCount, false},
        SameFiguresCase{"BackupBelowTheTaps", "backupSetpointTemperature1", 40.0, 3 * calendar::stepsPerDay, true},
        // The tank nodes NaN: no extreme may take them.
        SameFiguresCase{"TankWithoutVolume", "tankVolume1", 0.0, 3 * calendar::stepsPerDay, false},
        // Every draw infinite, and NaN in the minutes nothing is drawn.
        SameFiguresCase{"InfiniteDrawFactor", "drawFlowFactor", std::numeric_limits<double>::infinity(),
                        3 * calendar::stepsPerDay, true}),
    [](const ::testing::TestParamInfo<SameFiguresCase>& info) { return std::string(info.param.name); });

TEST(PlantFigures, StagnationIsTheOverheatLimitWithThePumpStopped) {
    EXPECT_TRUE(isStagnating(130.5, 0.0));
    EXPECT_FALSE(isStagnating(130.5, 1.0));
    EXPECT_FALSE(isStagnating(130.0, 0.0));  // the limit itself still runs the pump
}

}  // namespace
}  // namespace tervalo::runner
