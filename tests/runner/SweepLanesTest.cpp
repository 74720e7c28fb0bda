// Variants four at a time on ModelLanes: every variant's result (summary,
// months, plant figures, warnings, failure) the bits that runSweepVariant
// gives it alone, whatever runs in the other lanes; the lane loop ending each
// run where the lone loop ends it (the source's end, the step limit within a
// stretch or a row, a refused row, a source that fails to open); a cancel
// stopping every lane at its next row.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/MeterChannels.h"
#include "runner/ParameterSettings.h"
#include "runner/RunCase.h"
#include "runner/Sources.h"
#include "runner/SweepRun.h"
#include "support/Bits.h"

namespace tervalo::runner {
namespace {

using tervalo::testing::sameBits;

constexpr long day = 1440;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

void expectSameIndicators(const Indicators& a, const Indicators& b) {
    const auto same = [](const std::optional<double>& x, const std::optional<double>& y) {
        return x.has_value() == y.has_value() && (!x || sameBits(*x, *y));
    };
    EXPECT_TRUE(same(a.solarFraction, b.solarFraction));
    EXPECT_TRUE(same(a.tapComfort, b.tapComfort));
    EXPECT_TRUE(same(a.collectorYieldPerArea, b.collectorYieldPerArea));
    EXPECT_TRUE(same(a.collectorEfficiency, b.collectorEfficiency));
    EXPECT_TRUE(same(a.pipeLossShare, b.pipeLossShare));
    EXPECT_TRUE(sameBits(a.tankLosses, b.tankLosses));
    EXPECT_TRUE(same(a.tankLossShare, b.tankLossShare));
}

// Everything a sweep's tables show of a variant, compared bit for bit.
void expectSameResult(const VariantResult& lanes, const Status& lanesStatus, const VariantResult& alone,
                      const Status& aloneStatus) {
    EXPECT_EQ(lanesStatus.code, aloneStatus.code);
    EXPECT_EQ(lanesStatus.message, aloneStatus.message);
    if (!aloneStatus.ok() || !lanesStatus.ok()) {
        return;
    }
    EXPECT_EQ(lanes.warnings, alone.warnings);
    const RunSummary& a = lanes.summary;
    const RunSummary& b = alone.summary;
    ASSERT_EQ(a.stepCount, b.stepCount);
    EXPECT_TRUE(sameBits(a.collectorArea, b.collectorArea));
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        EXPECT_TRUE(sameBits(a.totals[channel], b.totals[channel])) << outputChannelTable[channel].name;
    }
    expectSameIndicators(a.indicators, b.indicators);
    ASSERT_EQ(a.months.size(), b.months.size());
    for (std::size_t m = 0; m < a.months.size(); ++m) {
        SCOPED_TRACE("month " + std::to_string(m));
        EXPECT_EQ(a.months[m].year, b.months[m].year);
        EXPECT_EQ(a.months[m].month, b.months[m].month);
        EXPECT_EQ(a.months[m].firstStep, b.months[m].firstStep);
        EXPECT_EQ(a.months[m].stepCount, b.months[m].stepCount);
        for (std::size_t channel = 0; channel < meterCount; ++channel) {
            EXPECT_TRUE(sameBits(a.months[m].energies[channel], b.months[m].energies[channel]))
                << outputChannelTable[channel].name;
        }
        expectSameIndicators(a.months[m].indicators, b.months[m].indicators);
    }
    const PlantFigures& p = a.plant;
    const PlantFigures& q = b.plant;
    for (std::size_t type = 0; type < p.taps.size(); ++type) {
        EXPECT_EQ(p.taps[type].discomfortMinutes, q.taps[type].discomfortMinutes) << type;
        EXPECT_TRUE(sameBits(p.taps[type].worstShortfall, q.taps[type].worstShortfall)) << type;
    }
    EXPECT_EQ(p.stagnationMinutes, q.stagnationMinutes);
    EXPECT_TRUE(sameBits(p.highestCollectorTemperature, q.highestCollectorTemperature));
    EXPECT_TRUE(sameBits(p.highestTankTemperature, q.highestTankTemperature));
    EXPECT_TRUE(sameBits(p.lowestTankTemperature, q.lowestTankTemperature));
    EXPECT_EQ(p.steps, q.steps);
    ASSERT_EQ(a.weather.has_value(), b.weather.has_value());
    if (a.weather) {
        EXPECT_EQ(a.weather->file, b.weather->file);
    }
}

// An input CSV of `hours` hourly rows, sunny by day with a draw-off peak at
// 7:00; with `parameterColumns`, the collector area changes at the second
// row and the building's draw weight leaves and later rejoins the dwellings'
// sum (a warning, cleared, then warned of again).
std::string writeInput(const std::string& name, int hours, bool parameterColumns) {
    std::string csv = "irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                      "coldWaterTemperature,buildingDrawFlow";
    csv += parameterColumns ? ",collectorArea,buildingDrawWeight\n" : "\n";
    for (int hour = 0; hour < hours; ++hour) {
        const int sun = hour % 24 >= 8 && hour % 24 < 17 ? 700 : 0;
        csv += std::to_string(sun) + ",100,30,10,12," + std::to_string(hour % 24 == 7 ? 900 : 150);
        if (parameterColumns) {
            const Parameters defaults = defaultParameters();
            csv += hour == 1 ? ",40," : ",,";
            csv += hour == 30 || hour == 300 ? "2"
                   : hour == 50              ? roundTrip(defaults.buildingDrawWeight)
                                             : "";
        }
        csv += "\n";
    }
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << csv;
    return path;
}

struct LanePlanCase {
    const char* name;
    std::function<void(RunCase&)> base;  // the base case, its files written
    std::vector<std::string> axes;       // --vary arguments
    bool cancelled = false;              // the cancel flag set before the variants run
    long failures = 0;                   // variants that fail
    bool warns = false;                  // some variant has warnings
};

void PrintTo(const LanePlanCase& c, std::ostream* os) { *os << c.name; }

class SweepLanes : public ::testing::TestWithParam<LanePlanCase> {};

TEST_P(SweepLanes, EveryVariantHasTheBitsOfItsRunAlone) {
    const LanePlanCase& c = GetParam();
    RunCase base;
    c.base(base);
    ASSERT_TRUE(resolveRunCase(base).ok());
    SweepPlan plan;
    ASSERT_TRUE(SweepPlan::fromAxes(c.axes, plan).ok());
    ASSERT_TRUE(validatePlan(plan, base).ok());

    // The inputs loaded as runSweep loads them.
    SharedInputs inputs;
    for (long number = 1; number <= plan.size(); ++number) {
        Variant variant;
        RunCase run;
        plan.variant(number, variant);
        ASSERT_TRUE(applyVariant(plan, variant, base, run).ok());
        const Status status = inputs.load(run, nullptr);
        ASSERT_TRUE(status.ok()) << status.message;
        if (const std::string path = drawProfilePath(run.building); !path.empty()) {
            ASSERT_TRUE(inputs.loadDrawProfile(path).ok());
        }
        inputs.noteDrawSeries(run);
    }
    ASSERT_TRUE(inputs.computeDrawSeries(1).ok());
    const std::atomic<bool> cancel{c.cancelled};

    const std::size_t size = static_cast<std::size_t>(plan.size());
    std::vector<VariantResult> alone(size);
    std::vector<Status> aloneStatus(size);
    Simulation simulation(base.parameters);
    for (std::size_t i = 0; i < size; ++i) {
        aloneStatus[i] = runSweepVariant(plan, base, inputs, &cancel, simulation, static_cast<long>(i) + 1, alone[i]);
    }
    // Four at a time on one ModelLanes, the last group what is left.
    std::vector<VariantResult> lanes(size);
    std::vector<Status> lanesStatus(size);
    ModelLanes model;
    for (std::size_t first = 0; first < size; first += modelLaneCount) {
        const std::size_t count = std::min(modelLaneCount, size - first);
        std::vector<long> numbers;
        for (std::size_t i = first; i < first + count; ++i) {
            numbers.push_back(static_cast<long>(i) + 1);
        }
        runSweepVariants(plan, base, inputs, &cancel, model, numbers, std::span(lanes).subspan(first, count),
                         std::span(lanesStatus).subspan(first, count));
    }
    for (std::size_t i = 0; i < size; ++i) {
        SCOPED_TRACE(alone[i].variant.name);
        EXPECT_EQ(lanes[i].variant.number, static_cast<long>(i) + 1);
        expectSameResult(lanes[i], lanesStatus[i], alone[i], aloneStatus[i]);
    }
    // The case shows what it is meant to.
    long failures = 0;
    bool warns = false;
    for (std::size_t i = 0; i < size; ++i) {
        failures += aloneStatus[i].ok() ? 0 : 1;
        warns = warns || !alone[i].warnings.empty();
    }
    EXPECT_EQ(failures, c.failures);
    EXPECT_EQ(warns, c.warns);
    // The variants ran different plants, so that a lane mixed up with
    // another would show.
    for (std::size_t i = 0; i < size; ++i) {
        for (std::size_t j = i + 1; j < size; ++j) {
            if (aloneStatus[i].ok() && aloneStatus[j].ok()) {
                EXPECT_FALSE(sameBits(alone[i].summary.totals[Channel::collectorEnergy],
                                      alone[j].summary.totals[Channel::collectorEnergy]) &&
                             sameBits(alone[i].summary.totals[Channel::tankBackupEnergyTotal],
                                      alone[j].summary.totals[Channel::tankBackupEnergyTotal]) &&
                             alone[i].summary.stepCount == alone[j].summary.stepCount)
                    << alone[i].variant.name << " and " << alone[j].variant.name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, SweepLanes,
    ::testing::Values(
        // Past January: months; the pumps start and stop, and the
        // thermostats switch, at different steps in every lane; six
        // variants, a full group then one of two on the same lanes.
        LanePlanCase{"PumpsAndThermostatsDiverge", [](RunCase& run) { run.steps = 33 * day; },
                     {"collectorArea=4,40,80", "backupSetpointTemperature1=45,65"}},
        LanePlanCase{"FewerThanFour", [](RunCase& run) { run.steps = 2 * day; }, {"tilt=20,40,60"}},
        // 30, 800, 1,800 and 48,000 steps in one group.
        LanePlanCase{"DifferentLengths",
                     [](RunCase& run) {
                         run.inputPath = writeInput("lanes-short.csv", 30, false);
                         writeInput("lanes-long.csv", 800, false);
                     },
                     {"input=" + ::testing::TempDir() + "lanes-short.csv," + ::testing::TempDir() + "lanes-long.csv",
                      "inputStep=60,3600"}},
        // Rows of 30 min each, read one by one, and of one step, lent
        // between the rows with changes; warnings with their row.
        LanePlanCase{"ParameterColumnsChangeParametersMidRun",
                     [](RunCase& run) { run.inputPath = writeInput("lanes-parameters.csv", 24 * 33, true); },
                     {"tankVolume1=0.1,0.3", "inputStep=1800,60"}, false, 0, true},
        LanePlanCase{"WeatherFile",
                     [](RunCase& run) {
                         run.weatherPath = std::string(TERVALO_TEST_DATA_DIR) +
                                           "/USA_IL_Chicago-OHare.Intl.AP.725300_TMY3.epw";
                         run.steps = 35 * day;
                     },
                     {"collectorArea=20,60", "sky=isotropic,perez"}},
        // Two series shared by two variants each, and tapping cycles of each variant's own.
        LanePlanCase{"DrawOffSources",
                     [](RunCase& run) {
                         run.steps = 2 * day;
                         run.building.seed = 7;
                     },
                     {"draw=stochastic,tapping:M", "occupants=1,2,3,4;2,2,2,2", "collectorArea=20,60"}},
        // A draw-off past the largest double fails at the first step, one that
        // overflows the meters warns of them; the lanes beside them run on.
        LanePlanCase{"FailsBesideGoodOnes",
                     [](RunCase& run) {
                         run.steps = 2 * day;
                         run.building.draw = "reference";
                     },
                     {"litresPerPerson=50,1e305,8e306,60"}, false, 1, true},
        // A tank without volume makes NaN meters, whose sign the lanes need
        // not share with a lone model: that variant is run again alone.
        LanePlanCase{"NonFiniteMetersBesideFinite", [](RunCase& run) { run.steps = 2 * day; },
                     {"tankVolume1=0.1,0,0.2,0.3"}, false, 0, true},
        LanePlanCase{"Cancelled", [](RunCase& run) { run.steps = 2 * day; }, {"tilt=20,40"}, true, 2}),
    [](const auto& info) { return info.param.name; });

// Rows of a script: those of one step without changes lent in stretches of
// at most `lend`, the others read one by one.
class ScriptSource : public InputSource {
public:
    ScriptSource(std::vector<SourceRow> rows, long lend, bool opens)
        : rows_(std::move(rows)), lend_(lend), opens_(opens) {}

    Status open() override { return opens_ ? Status::success() : Status::fileFailure("script: cannot open"); }
    std::span<const ExternalInputs> nextStretch(long most) override {
        stretch_.clear();
        while (read_ < rows_.size() && static_cast<long>(stretch_.size()) < std::min(lend_, most) &&
               rows_[read_].steps == 1 && rows_[read_].changes.empty()) {
            stretch_.push_back(rows_[read_++].inputs);
        }
        return stretch_;
    }
    bool next(SourceRow& row, Status& status) override {
        status = Status::success();
        if (read_ == rows_.size()) {
            return false;
        }
        row = rows_[read_++];
        return true;
    }
    std::string where() const override { return "script:" + std::to_string(read_) + ": "; }

private:
    std::vector<SourceRow> rows_;
    long lend_;
    bool opens_;
    std::size_t read_ = 0;
    std::vector<ExternalInputs> stretch_;
};

// What a lane's observers are told, and the meters at the finish.
class TellingObserver : public RunObserver {
public:
    void start(long planned) override { events.push_back("start " + std::to_string(planned)); }
    void warn(const std::string& message) override { events.push_back("warn " + message); }
    void afterStep(long, const MeterArray&) override {}
    void finish(long stepsDone, const MeterArray& meters) override {
        events.push_back("finish " + std::to_string(stepsDone));
        finalMeters = meters;
    }
    void abandon(long stepsDone) override { events.push_back("abandon " + std::to_string(stepsDone)); }

    std::vector<std::string> events;
    MeterArray finalMeters{};
};

struct LaneLoopCase {
    const char* name;
    std::size_t rows;         // rows of the script
    long stepsPerRow;         // steps each row lasts
    long lend;                // rows lent at a time (0: all read)
    long badRow;              // the row whose draw-off is NaN, or -1
    long changeRow;           // the row from which hydronicBackupShare2 is 0.5 (a warning), or -1
    long maxSteps;            // the step limit, 0 for none
    bool opens;               // the source opens
};

std::vector<SourceRow> script(const LaneLoopCase& c) {
    std::vector<SourceRow> rows(c.rows);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const double hour = static_cast<double>(row % 24);
        rows[row].inputs = {.irradianceTotal = 900.0 - 60.0 * hour,
                            .irradianceDiffuse = 100.0,
                            .incidenceAngle = 20.0,
                            .outdoorTemperature = 15.0,
                            .coldWaterTemperature = 12.0,
                            .buildingDrawFlow = row % 3 == 0 ? 600.0 : 0.0};
        rows[row].steps = c.stepsPerRow;
    }
    const ParameterInfo* share = findParameter("hydronicBackupShare2");
    if (c.changeRow >= 0) {
        rows[static_cast<std::size_t>(c.changeRow)].changes = {{share, 0.5}};
        rows[static_cast<std::size_t>(c.changeRow) + 4].changes = {{share, 0.0}};
    }
    if (c.badRow >= 0) {
        rows[static_cast<std::size_t>(c.badRow)].inputs.buildingDrawFlow = notANumber;
    }
    return rows;
}

// Each run of the lanes as the lone loop runs it: its warnings and their
// rows, where it ends and how, its meters and parameters at the end.
TEST(LaneRuns, EachEndsAsItsLoneRunEnds) {
    const std::vector<LaneLoopCase> cases = {
        {"AllLent", 40, 1, 7, -1, -1, 0, true},
        {"FaultWithinAStretch", 40, 1, 7, 12, -1, 0, true},
        {"FaultInARowWithChanges", 40, 1, 7, 14, 14, 0, true},
        {"LimitWithinAStretch", 40, 1, 7, -1, 10, 25, true},
        {"RowsOfSeveralSteps", 12, 5, 0, -1, 3, 0, true},
        {"LimitWithinARow", 12, 5, 0, -1, 3, 23, true},
        {"FaultInTheFirstRow", 40, 1, 7, 0, -1, 0, true},
        {"SourceDoesNotOpen", 40, 1, 7, -1, -1, 0, false},
        {"NothingToRead", 0, 1, 7, -1, -1, 0, true},
    };
    const auto initial = [](std::size_t i) {
        Parameters p = defaultParameters();
        p.collectorArea = 10.0 + 7.0 * static_cast<double>(i);
        return p;
    };
    ModelLanes lanes;
    for (std::size_t first = 0; first < cases.size(); first += modelLaneCount) {
        const std::size_t count = std::min(modelLaneCount, cases.size() - first);
        std::vector<ScriptSource> sources;
        sources.reserve(count);
        std::vector<TellingObserver> told(count);
        std::vector<RunObserver*> observers(count);
        std::vector<LaneRun> runs(count);
        for (std::size_t i = 0; i < count; ++i) {
            const LaneLoopCase& c = cases[first + i];
            sources.emplace_back(script(c), c.lend, c.opens);
            observers[i] = &told[i];
            runs[i].initial = initial(first + i);
            runs[i].source = &sources[i];
            runs[i].maxSteps = c.maxSteps;
            runs[i].observers = {&observers[i], 1};
        }
        runInLanes(lanes, runs);
        for (std::size_t i = 0; i < count; ++i) {
            const LaneLoopCase& c = cases[first + i];
            SCOPED_TRACE(c.name);
            Simulation simulation(initial(first + i));
            ScriptSource source(script(c), c.lend, c.opens);
            TellingObserver alone;
            RunObserver* aloneObservers[] = {&alone};
            const Status status = simulation.run(source, aloneObservers, c.maxSteps);
            EXPECT_EQ(runs[i].status.code, status.code);
            EXPECT_EQ(runs[i].status.message, status.message);
            EXPECT_EQ(runs[i].stepsDone, simulation.stepsDone());
            EXPECT_EQ(told[i].events, alone.events);
            EXPECT_EQ(std::memcmp(&runs[i].parameters, &simulation.parameters(), sizeof(Parameters)), 0);
            if (status.ok()) {
                for (std::size_t channel = 0; channel < meterCount; ++channel) {
                    EXPECT_TRUE(sameBits(runs[i].meters[channel], simulation.meters()[channel]))
                        << outputChannelTable[channel].name;
                    EXPECT_TRUE(sameBits(told[i].finalMeters[channel], simulation.meters()[channel]));
                }
            }
        }
    }
}

// Sets the cancel flag once it has yielded `rows` rows of the reference year.
class CancellingSource : public InputSource {
public:
    CancellingSource(const ReferenceYear& year, long rows, std::atomic<bool>& cancel)
        : inner_(year, 2 * day), rows_(rows), cancel_(cancel) {}
    bool next(SourceRow& row, Status& status) override {
        if (++read_ == rows_) {
            cancel_.store(true);
        }
        return inner_.next(row, status);
    }

private:
    ReferenceYearSource inner_;
    long rows_;
    long read_ = 0;
    std::atomic<bool>& cancel_;
};

TEST(LaneRuns, ACancelStopsEveryLaneAtItsNextRow) {
    RunCase run;
    run.steps = 2 * day;
    const ReferenceYear year(ReferenceYearOptions{.site = run.site});
    constexpr long cancelAt = 100;
    // Alone, the run stops before the row after the one that set the flag.
    std::atomic<bool> aloneCancel{false};
    CancellingSource aloneSource(year, cancelAt, aloneCancel);
    TellingObserver alone;
    RunObserver* aloneObservers[] = {&alone};
    RunSummary aloneSummary;
    const Status aloneStatus = simulateCase(run, {.source = &aloneSource}, aloneObservers, aloneSummary, &aloneCancel);
    ASSERT_FALSE(aloneStatus.ok());

    std::atomic<bool> cancel{false};
    std::vector<CancellingSource> sources;
    sources.reserve(modelLaneCount);
    std::vector<TellingObserver> told(modelLaneCount);
    std::vector<RunObserver*> observers(modelLaneCount);
    std::vector<RunSummary> summaries(modelLaneCount);
    std::vector<LaneCase> cases(modelLaneCount);
    for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
        sources.emplace_back(year, lane == 0 ? cancelAt : 10 * day, cancel);
        observers[lane] = &told[lane];
        cases[lane].run = &run;
        cases[lane].input.source = &sources[lane];
        cases[lane].input.audit = false;
        cases[lane].observers = {&observers[lane], 1};
        cases[lane].summary = &summaries[lane];
    }
    ModelLanes lanes;
    simulateCasesInLanes(lanes, cases, &cancel);
    for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
        SCOPED_TRACE(lane);
        EXPECT_EQ(cases[lane].status.code, aloneStatus.code);
        EXPECT_EQ(cases[lane].status.message, aloneStatus.message);
        ASSERT_EQ(told[lane].events.size(), 2u);
        EXPECT_EQ(told[lane].events[1].rfind("abandon ", 0), 0u) << told[lane].events[1];
    }
    // The lane that set the flag stops where its lone run stops; those after
    // it take no row past that.
    EXPECT_EQ(told[0].events, alone.events);
    EXPECT_EQ(told[0].events[1], "abandon " + std::to_string(cancelAt));
    for (std::size_t lane = 1; lane < modelLaneCount; ++lane) {
        EXPECT_EQ(told[lane].events[1], "abandon " + std::to_string(cancelAt - 1));
    }
}

}  // namespace
}  // namespace tervalo::runner
