// Sweeps: a plan's variants in their documented order and with the exact
// decimals of a range; every bad variant refused before anything runs, with
// the variant, its line and the column; each variant's run the same bits as
// the run loop on its own; a draw-off profile file read once for all the
// variants, a draw-off series computed once for those that share it; results in plan order whatever the workers do;
// shards that join back into the whole table byte for byte; cancellation.
#include "runner/SweepRun.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/Observers.h"
#include "runner/Sources.h"
#include "runner/SweepTable.h"
#include "support/Bits.h"

namespace tervalo::runner {
namespace {

using tervalo::testing::sameBits;

// The draw-off profile test writes exactly this many rows, one per step, so its file and its run
// stay equally long when this number changes.
constexpr long testSteps = 2 * 1440;  // two days: every variant a short run

// Variant numbers start at 1. The texts come back in column order, as a plain vector, so that they
// compare directly with the expected lists and a failure prints both.
std::vector<std::string> variantTexts(const SweepPlan& plan, long number) {
    Variant variant;
    plan.variant(number, variant);
    return {variant.texts.begin(), variant.texts.end()};
}

// The check is an EXPECT because the fatal ASSERT macros need a function that returns void. After
// a refused plan the failure is recorded and the test goes on with whatever the plan then holds.
SweepPlan axesPlan(std::vector<std::string> axes) {
    SweepPlan plan;
    const Status status = SweepPlan::fromAxes(axes, plan);
    EXPECT_TRUE(status.ok()) << status.message;
    return plan;
}

// The text is parsed from memory and "plan.csv" is just the label that messages and describe()
// show, so no file of that name is needed.
SweepPlan csvPlan(const std::string& text) {
    std::istringstream stream(text);
    SweepPlan plan;
    const Status status = SweepPlan::fromCsv(stream, "plan.csv", plan);
    EXPECT_TRUE(status.ok()) << status.message;
    return plan;
}

// Three areas times two volumes give six variants, as the stop value 40 lies on the grid and
// belongs to the range. For variant n the area index is (n - 1) / 2 and the volume index (n - 1) %
// 2: variant 4 gives 1 and 1, hence 30 and 0.2.
TEST(SweepPlan, TheFirstAxisVariesSlowest) {
    const SweepPlan plan = axesPlan({"collectorArea=20:40:10", "tankVolume1=0.1,0.2"});
    ASSERT_EQ(plan.size(), 6);
    ASSERT_EQ(plan.columns().size(), 2u);
    EXPECT_EQ(plan.columns()[0].name, "collectorArea");
    const std::vector<std::vector<std::string>> expected = {
        {"20", "0.1"}, {"20", "0.2"}, {"30", "0.1"}, {"30", "0.2"}, {"40", "0.1"}, {"40", "0.2"}};
    for (long number = 1; number <= plan.size(); ++number) {
        EXPECT_EQ(variantTexts(plan, number), expected[static_cast<std::size_t>(number - 1)]) << number;
    }
    Variant variant;
    plan.variant(4, variant);
    // Without a name column a variant is called "v" and its number.
    EXPECT_EQ(variant.name, "v4");
}

// One range as the three texts of START:STOP:STEP, with the values it must give. The bounds stay
// text because the decimals written there, not their rounded doubles, define the grid.
struct RangeCase {
    const char* name;
    const char* start;
    const char* stop;
    const char* step;
    std::vector<double> values;  // exactly these doubles
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RangeCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class DecimalRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(DecimalRange, GivesTheDoublesNearestTheDecimalGrid) {
    const RangeCase& c = GetParam();
    std::vector<double> values;
    const Status status = decimalRange(c.start, c.stop, c.step, values);
    ASSERT_TRUE(status.ok()) << status.message;
    // This has to be fatal: the loop below indexes the expected values by the size of the computed
    // ones.
    ASSERT_EQ(values.size(), c.values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // EXPECT_DOUBLE_EQ would not do here: it accepts neighbours up to 4 units in the last
        // place away, so a step sum of 0.30000000000000004 would pass for 0.3.
        EXPECT_TRUE(sameBits(values[i], c.values[i])) << i;
    }
}

// In StopOffTheGrid the next value after 0.8 would be 1.2, past the stop, so the range ends below
// it and the stop itself is not added. The lambda turns each case name into the test's name, so
// names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Sweep, DecimalRange,
    ::testing::Values(
        RangeCase{"Integers", "20", "80", "10", {20, 30, 40, 50, 60, 70, 80}},
        // 0.1 + 2 x 0.1 in doubles is 0.30000000000000004; the grid's 0.3 is meant.
        RangeCase{"TenthsAreTheDecimals", "0.1", "0.3", "0.1", {0.1, 0.2, 0.3}},
        RangeCase{"StopOffTheGrid", "0", "1", "0.4", {0, 0.4, 0.8}},
        RangeCase{"Descending", "0.3", "0.1", "-0.1", {0.3, 0.2, 0.1}},
        RangeCase{"OneValue", "5", "5", "1", {5}},
        RangeCase{"Scientific", "1e-3", "3e-3", "1e-3", {0.001, 0.002, 0.003}},
        RangeCase{"Negative", "-10", "-20", "-5", {-10, -15, -20}}),
    [](const auto& info) { return info.param.name; });

// A plan that must be refused, given in one of two forms. A table that is not null decides: the
// axes are then ignored, which is why the table cases leave them empty.
struct BadPlanCase {
    const char* name;
    std::vector<std::string> axes;  // --vary arguments, or
    const char* table;              // a variants CSV when not null
    const char* message;            // the whole message
};

void PrintTo(const BadPlanCase& c, std::ostream* os) { *os << c.name; }

class BadPlan : public ::testing::TestWithParam<BadPlanCase> {};

// A plan can fail at two stages: while its text is parsed, or when its variants are checked one by
// one. Both give the same status code, and the message is compared whole, so any change of wording
// has to be made in the cases too.
TEST_P(BadPlan, IsRefusedBeforeAnythingRunsWithOneMessage) {
    const BadPlanCase& c = GetParam();
    SweepPlan plan;
    Status status;
    if (c.table != nullptr) {
        std::istringstream stream(c.table);
        status = SweepPlan::fromCsv(stream, "plan.csv", plan);
    } else {
        status = SweepPlan::fromAxes(c.axes, plan);
    }
    // Validation runs only on a plan that parsed, so a parse error is not overwritten by a later
    // one. The base is a default RunCase, so a variant's fault comes from its own columns together
    // with the defaults.
    if (status.ok()) {
        status = validatePlan(plan, RunCase{});
    }
    EXPECT_EQ(status.code, StatusCode::badInput);
    EXPECT_EQ(status.message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, BadPlan,
    ::testing::Values(
        BadPlanCase{"UnknownParameter", {"tankVolum1=0.1"}, nullptr,
                    "--vary tankVolum1=0.1: unknown parameter or setting 'tankVolum1'; did you mean "
                    "'tankVolume1'?"},
        BadPlanCase{"NotANumber", {"collectorArea=20,big"}, nullptr,
                    "--vary collectorArea=20,big: 'big' is not a finite number"},
        BadPlanCase{"StepZero", {"collectorArea=20:80:0"}, nullptr,
                    "--vary collectorArea=20:80:0: the step is 0"},
        BadPlanCase{"StepOfTheWrongSign", {"collectorArea=80:20:10"}, nullptr,
                    "--vary collectorArea=80:20:10: the step 10 leads away from 20: the range is empty"},
        BadPlanCase{"RangeOfTwoParts", {"collectorArea=20:80"}, nullptr,
                    "--vary collectorArea=20:80: a range is START:STOP:STEP"},
        BadPlanCase{"EmptyValue", {"collectorArea=20,,30"}, nullptr,
                    "--vary collectorArea=20,,30: an empty value"},
        BadPlanCase{"NoEquals", {"collectorArea"}, nullptr,
                    "--vary collectorArea: expected NAME=V1,V2,... or NAME=START:STOP:STEP"},
        BadPlanCase{"VariedTwice", {"collectorArea=20", "collectorArea=30"}, nullptr,
                    "--vary collectorArea=30: 'collectorArea' is varied twice"},
        BadPlanCase{"DwellingsOfThreeTypes", {"dwellings=8,8,6,2;8,8,6"}, nullptr,
                    "variant 'v2', column 'dwellings': dwellings '8,8,6': expected four numbers, one "
                    "for each dwelling type, as in 8,8,6,2"},
        BadPlanCase{"UnknownDraw", {"draw=tapping:XLL"}, nullptr,
                    "variant 'v1': --draw: unknown draw-off profile \"tapping:XLL\"; did you mean "
                    "\"tapping:XL\"? (the profiles are reference, stochastic, tapping:M, tapping:L, "
                    "tapping:XL, tapping:XXL, or a CSV file)"},
        BadPlanCase{"LatitudeOffTheEarth", {"latitude=45,91"}, nullptr,
                    "variant 'v2': latitude 91: must be a finite number of degrees from -90 to 90"},
        BadPlanCase{"InputStepNotAMultiple", {"input=a.csv", "inputStep=90"}, nullptr,
                    "variant 'v1', column 'inputStep': '90' is not a positive multiple of 60 "
                    "seconds, the model step"},
        BadPlanCase{"SiteWithAnInputFile", {"input=a.csv", "latitude=40"}, nullptr,
                    "variant 'v1': the site and the collector's orientation apply only to the "
                    "reference year and weather files, and the variant reads 'a.csv'"},
        BadPlanCase{"SkyOverTheReferenceYear", {"sky=isotropic,perez"}, nullptr,
                    "variant 'v1', column 'sky': applies only over a weather file, and the variant has none"},
        BadPlanCase{"UnknownSky", {"weather=a.epw", "sky=perez,klucher"}, nullptr,
                    "variant 'v2', column 'sky': 'klucher': expected isotropic, hdkr or perez"},
        BadPlanCase{"InputAndWeather", {"input=a.csv", "weather=a.epw"}, nullptr,
                    "variant 'v1': reads both the input file 'a.csv' and the weather file 'a.epw'"},
        BadPlanCase{"TableNotANumber", {}, "name,tankVolume1\nsmall,0.1\nbig,large\n",
                    "variant 'big' (plan.csv line 3), column 'tankVolume1': 'large' is not a finite "
                    "number"},
        BadPlanCase{"TableUnknownColumn", {}, "name,collectorAreaa\nx,1\n",
                    "plan.csv: header: column 2: unknown parameter or setting 'collectorAreaa'; did "
                    "you mean 'collectorArea'?"},
        BadPlanCase{"TableFieldCount", {}, "collectorArea,tankVolume1\n20,0.1\n30\n",
                    "plan.csv:3: 1 fields, the header has 2"},
        BadPlanCase{"TableWithoutRows", {}, "collectorArea\n", "plan.csv has a header but no variants"},
        BadPlanCase{"TableColumnTwice", {}, "tilt,tilt\n1,2\n",
                    "plan.csv: header: column 2: 'tilt' appears twice"}),
    [](const auto& info) { return info.param.name; });

TEST(SweepPlan, ATableNamesItsVariantsAndKeepsTheBaseWhereAFieldIsEmpty) {
    const SweepPlan plan = csvPlan("tankVolume1,name,tilt\n0.1,small,30\n\n,,60\n");
    ASSERT_EQ(plan.size(), 2);
    Variant variant;
    plan.variant(2, variant);
    EXPECT_EQ(variant.name, "v2");
    EXPECT_EQ(plan.describe(variant), "variant 'v2' (plan.csv line 4)");
    RunCase base;
    base.parameters.tankVolume1 = 0.25;
    RunCase run;
    ASSERT_TRUE(applyVariant(plan, variant, base, run).ok());
    EXPECT_EQ(run.parameters.tankVolume1, 0.25);
    EXPECT_EQ(run.site.collectorTilt, 60.0);
    plan.variant(1, variant);
    EXPECT_EQ(variant.name, "small");
    ASSERT_TRUE(applyVariant(plan, variant, base, run).ok());
    EXPECT_EQ(run.parameters.tankVolume1, 0.1);
    EXPECT_EQ(run.site.collectorTilt, 30.0);
}

TEST(SweepPlan, AVariantsFileReadsLikeEveryOtherCsv) {
    // A spreadsheet's byte-order mark before the header is skipped.
    const SweepPlan marked = csvPlan("\xEF\xBB\xBFtankVolume1\n0.1\n0.2\n");
    EXPECT_EQ(marked.size(), 2);
    // A line over the cap is refused with its number, not read on without end.
    std::istringstream huge("tankVolume1\n0.1\n" + std::string((1 << 20) + 1, '1') + "\n");
    // The digits number 1048577, one more than 1 MiB, and stand on the third line after a good
    // row, so the reader has to get past valid input before it refuses.
    SweepPlan plan;
    const Status status = SweepPlan::fromCsv(huge, "plan.csv", plan);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.message, "plan.csv: line 3 is longer than 1 MiB");
}

// The run loop alone on the case: the reference year or an input file.
RunSummary runAlone(const RunCase& run, const std::string& csv = "") {
    // This drives the simulation directly, without the sweep's code, so that it can serve as an
    // independent reference for the sweep's results.
    Simulation simulation(run.parameters);
    MonthEndObserver monthEnds;
    RunObserver* observers[] = {&monthEnds};
    Status status;
    // An empty text selects the reference year. Otherwise the text itself is the input:
    // run.inputPath is handed on as the source's name and this function opens no file.
    if (csv.empty()) {
        const ReferenceYear year(ReferenceYearOptions{.site = run.site});
        // Zero steps in a case means no limit, but this source needs a length, so zero becomes the
        // whole year.
        ReferenceYearSource source(year, run.steps != 0 ? run.steps : ReferenceYear::stepCount);
        status = simulation.run(source, observers, run.steps);
    } else {
        std::istringstream stream(csv);
        // The source takes the row length in model steps: hourly rows of 3600 s at 60 s a step are
        // 60 steps each.
        CsvSource source(stream, run.inputPath, run.inputStepSeconds / stepSeconds);
        status = simulation.run(source, observers, run.steps);
    }
    EXPECT_TRUE(status.ok()) << status.message;
    // The area is read from the simulation after the run, not from the case, because a column of
    // the input file may have changed it on the way.
    return summarizeRun(simulation.stepsDone(), simulation.meters(), monthEnds.monthEnds(),
                        simulation.parameters().collectorArea);
}

// A failed ASSERT here leaves only this helper, and the caller goes on with its next variant; the
// callers' SCOPED_TRACE tells which one failed. The size checks are fatal because the loops index
// both summaries. The collector area is not compared here.
void expectSameSummary(const RunSummary& actual, const RunSummary& expected) {
    ASSERT_EQ(actual.stepCount, expected.stepCount);
    for (std::size_t i = 0; i < meterCount; ++i) {
        EXPECT_TRUE(sameBits(actual.totals[i], expected.totals[i])) << outputChannelTable[i].name;
    }
    ASSERT_EQ(actual.months.size(), expected.months.size());
    for (std::size_t m = 0; m < actual.months.size(); ++m) {
        for (std::size_t i = 0; i < meterCount; ++i) {
            EXPECT_TRUE(sameBits(actual.months[m].energies[i], expected.months[m].energies[i]));
        }
    }
}

// Every variant of the plan run on its own through simulateCase, as
// `tervalo run` would run it.
std::vector<RunSummary> eachVariantAlone(const SweepPlan& plan, const RunCase& base) {
    std::vector<RunSummary> alone;
    for (long number = 1; number <= plan.size(); ++number) {
        Variant variant;
        plan.variant(number, variant);
        RunCase run;
        EXPECT_TRUE(applyVariant(plan, variant, base, run).ok()) << "variant " << number;
        // The new entry is filled in place, and it stays even if the run fails, so entry i always
        // belongs to variant i + 1.
        EXPECT_TRUE(simulateCase(run, {}, {}, alone.emplace_back()).ok()) << "variant " << number;
    }
    return alone;
}

// Runs a sweep and collects its rows in the order they are delivered. The callback appends to a
// vector without a lock, so this relies on runSweep handing over its rows one at a time, whatever
// the number of jobs.
std::vector<VariantResult> sweep(const SweepPlan& plan, const RunCase& base, unsigned jobs,
                                 Shard shard = {}) {
    std::vector<VariantResult> results;
    SweepSettings settings;
    settings.jobs = jobs;
    settings.shard = shard;
    const SweepOutcome outcome =
        runSweep(plan, base, settings, {.start = nullptr, .row = [&](const VariantResult& result) {
                                            results.push_back(result);
                                            return Status::success();
                                        }});
    EXPECT_TRUE(outcome.status.ok()) << outcome.status.message;
    return results;
}

TEST(RunSweep, EveryVariantHasTheBitsOfItsOwnRunInPlanOrder) {
    RunCase base;
    base.steps = testSteps;
    // Two sites computed into arrays; then more sites than are computed in advance.
    for (const std::vector<std::string>& axes :
         {std::vector<std::string>{"collectorArea=20:50:10", "tilt=30,60", "tankVolume1=0.1,0.2"},
          std::vector<std::string>{"tilt=0:85:5"}}) {
        // The first plan has 4 x 2 x 2 = 16 variants over two tilts, the second 18 tilts from 0 to
        // 85 with one variant each.
        const SweepPlan plan = axesPlan(axes);
        const std::vector<VariantResult> results = sweep(plan, base, 5);
        ASSERT_EQ(results.size(), static_cast<std::size_t>(plan.size()));
        for (std::size_t i = 0; i < results.size(); ++i) {
            const VariantResult& result = results[i];
            // With five workers, runs may finish out of turn; the numbers 1, 2, 3 and so on show
            // that the rows still came in plan order.
            ASSERT_EQ(result.variant.number, static_cast<long>(i) + 1);
            // The variant is applied again here, so the reference run does not depend on the case
            // the sweep reports having run.
            RunCase alone = base;
            ASSERT_TRUE(applyVariant(plan, result.variant, base, alone).ok());
            EXPECT_EQ(alone.site.collectorTilt, result.run.site.collectorTilt);
            SCOPED_TRACE(result.variant.name);
            expectSameSummary(result.summary, runAlone(alone));
        }
    }
}

TEST(RunSweep, AnInputFileWithParameterColumnsRunsAsItsOwnSource) {
    // Hourly rows; the collector area changes at the second row; a month and a bit.
    std::string csv = "irradianceTotal,irradianceDiffuse,incidenceAngle,outdoorTemperature,"
                      "coldWaterTemperature,buildingDrawFlow,collectorArea\n";
    // 33 days make 792 rows. The area field is empty in the first row, 40 in the second and empty
    // from then on; an empty field leaves the area as it was, so 40 must still hold at the end.
    for (int hour = 0; hour < 24 * 33; ++hour) {
        const int sun = hour % 24 >= 8 && hour % 24 < 17 ? 700 : 0;
        csv += std::to_string(sun) + ",100,30,10,12," + std::to_string(hour % 24 == 7 ? 900 : 150) +
               (hour == 1 ? ",40" : ",") + "\n";
    }
    std::ostringstream file;
    const std::string path = ::testing::TempDir() + "sweep-input.csv";
    {
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before the sweep opens it.
        std::ofstream(path) << csv;
    }
    RunCase base;
    base.inputPath = path;
    base.inputStepSeconds = 3600;
    // At 60 s a row is one step: the rows between the changes are lent as stretches.
    const SweepPlan plan = axesPlan({"tankVolume1=0.1,0.3", "inputStep=3600,1800,60"});
    const std::vector<VariantResult> results = sweep(plan, base, 3);
    ASSERT_EQ(results.size(), 6u);
    for (const VariantResult& result : results) {
        SCOPED_TRACE(result.variant.name);
        // The reference parses the text in memory with the path and row length of the case the
        // sweep ran, so it needs nothing from the file.
        expectSameSummary(result.summary, runAlone(result.run, csv));
        EXPECT_EQ(result.summary.collectorArea, 40.0);
    }
    // The first variant has hourly rows and so covers 33 days, past the end of January. The same
    // 792 rows last 16.5 days at 1800 s and 13.2 hours at 60 s, so this check is made for the
    // first variant alone.
    EXPECT_FALSE(results[0].summary.months.empty());
}

TEST(RunSweep, ADrawOffProfileFileIsReadOnceForAllItsVariants) {
    // Two days of a profile that draws at every quarter hour.
    const std::string path = ::testing::TempDir() + "sweep-profile.csv";
    {
        std::ofstream file(path);
        file << "time,buildingDrawFlow\n";
        for (long step = 0; step < testSteps; ++step) {
            // Times are in seconds from 0 in steps of stepSeconds, with 900 on every fifteenth row
            // and 20 on the others.
            file << step * stepSeconds << ',' << (step % 15 == 0 ? 900 : 20) << '\n';
        }
    }
    RunCase base;
    base.steps = testSteps;
    base.building.draw = path;
    const SweepPlan plan = axesPlan({"collectorArea=20,60"});
    // Each variant run on its own first, reading the file itself.
    const std::vector<RunSummary> alone = eachVariantAlone(plan, base);
    // The file gone once the sweep has loaded its inputs: the variants still
    // run, on the flows read before.
    std::vector<VariantResult> results;
    // The start callback is the point where the inputs are loaded and the file may go. A variant
    // that opened it later would fail, and with it the status checked below. It also cleans up the
    // temporary file.
    const SweepOutcome outcome = runSweep(plan, base, {.jobs = 2},
                                          {.start = [&](long) { std::remove(path.c_str()); },
                                           .row = [&](const VariantResult& result) {
                                               results.push_back(result);
                                               return Status::success();
                                           }});
    ASSERT_TRUE(outcome.status.ok()) << outcome.status.message;
    ASSERT_EQ(results.size(), alone.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(results[i].variant.name);
        expectSameSummary(results[i].summary, alone[i]);
    }
}

TEST(RunSweep, VariantsThatShareADrawOffSeriesGetTheBitsOfTheirOwnRuns) {
    // Per draw, two collector areas that share a series, and a building of
    // its own. The tapping cycles follow the run's cold water and are never
    // shared; the other draws are.
    RunCase base;
    base.steps = testSteps;
    // A fixed seed lets the stochastic draw of a variant run alone be repeated by the sweep,
    // without which the bits could not be compared.
    base.building.seed = 7;
    for (const char* draw : {"stochastic", "reference", "tapping:M"}) {
        base.building.draw = draw;
        // The first axis varies slowest, so results 0 and 1 have the occupants 1,2,3,4 and results
        // 2 and 3 have 2,2,2,2.
        const SweepPlan plan = axesPlan({"occupants=1,2,3,4;2,2,2,2", "collectorArea=20,60"});
        const std::vector<RunSummary> alone = eachVariantAlone(plan, base);
        const std::vector<VariantResult> results = sweep(plan, base, 3);
        ASSERT_EQ(results.size(), alone.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(std::string(draw) + " " + results[i].variant.name);
            expectSameSummary(results[i].summary, alone[i]);
        }
        // The two buildings draw differently.
        EXPECT_FALSE(sameBits(results[0].summary.totals[Channel::tankDrawEnergyTotal],
                              results[2].summary.totals[Channel::tankDrawEnergyTotal]))
            << draw;
    }
}

TEST(RunSweep, ShardsInterleaveAndTheirTablesMergeIntoTheWholeByteForByte) {
    RunCase base;
    base.steps = 40 * 1440;  // past January: month tables of two months
    const SweepPlan plan = axesPlan({"collectorArea=20:80:10", "tankVolume1=0.1,0.2"});
    enum class Table { results, months, json };
    // Runs the sweep afresh for one shard and returns its table as text. Both writers share the
    // stream, but only the one the kind selects is called. Since the whole and its shards come
    // from separate sweeps, their equality also needs results that do not depend on timing.
    const auto table = [&](Shard shard, Table kind) {
        std::ostringstream out;
        SweepCsvWriter csv(out, plan, kind == Table::months);
        SweepJsonWriter json(out, plan, true);
        kind == Table::json ? json.begin() : csv.writeHeader();
        for (const VariantResult& result : sweep(plan, base, 4, shard)) {
            kind == Table::json ? json.writeRow(result) : csv.writeRow(result);
        }
        // The JSON array needs its closing bracket; the CSV tables end with their last row.
        if (kind == Table::json) {
            json.end();
        }
        return out.str();
    };
    for (const Table kind : {Table::results, Table::months, Table::json}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const std::string whole = table({}, kind);
        std::vector<std::istringstream> parts;
        std::vector<std::string> names;
        for (long index = 0; index < 3; ++index) {
            // Shard indexes start at 0. Of the 14 variants, index 0 gets 1, 4, 7, 10 and 13, index
            // 1 gets 2, 5, 8, 11 and 14, and index 2 gets 3, 6, 9 and 12. The merge therefore has
            // to take rows from the parts in turn instead of appending whole parts.
            parts.emplace_back(table({.index = index, .count = 3}, kind));
            names.push_back("part" + std::to_string(index + 1));
        }
        // Given in any order.
        std::vector<std::istream*> streams = {&parts[2], &parts[0], &parts[1]};
        // Names and streams are matched by position, so both lists must be shuffled alike. The
        // pointers are taken once the vector is full, as its growth moves the streams.
        std::vector<std::string> order = {names[2], names[0], names[1]};
        std::ostringstream merged;
        const Status status = mergeSweepTables(streams, order, merged);
        ASSERT_TRUE(status.ok()) << status.message;
        EXPECT_EQ(merged.str(), whole);
    }
    // A shard with nothing to run writes an empty table that merges away.
    std::istringstream empty(table({.index = 14, .count = 15}, Table::json));
    // The shard with index 14 would begin at variant 15, and the plan has 14.
    EXPECT_EQ(empty.str(), "[]\n");
    std::istringstream rest(table({}, Table::json));
    std::istream* streams[] = {&empty, &rest};
    const std::string names[] = {"empty", "rest"};
    std::ostringstream merged;
    ASSERT_TRUE(mergeSweepTables(streams, names, merged).ok());
    // str() gives the whole buffer wherever reading has stopped, so the part can still be compared
    // after the merge has consumed it.
    EXPECT_EQ(merged.str(), rest.str());
    EXPECT_EQ(shardSize(14, {.index = 1, .count = 3}), 5);
    // Positions within a shard count from 0 and variants from 1: position 2 of index 1 in 3 shards
    // is 1 + 1 + 2 x 3 = 8.
    EXPECT_EQ(shardVariant(2, {.index = 1, .count = 3}), 8);
    // Index 2 would begin at variant 3, beyond a plan of two, so its size is 0 and not negative.
    EXPECT_EQ(shardSize(2, {.index = 2, .count = 3}), 0);
}

// Parts of a merge given as table texts. The test names them p1, p2 and so on by position, and the
// expected messages use those names.
struct BadMergeCase {
    const char* name;
    std::vector<std::string> parts;
    const char* message;
};

void PrintTo(const BadMergeCase& c, std::ostream* os) { *os << c.name; }

class BadMerge : public ::testing::TestWithParam<BadMergeCase> {};

TEST_P(BadMerge, NamesThePartAndWhatIsWrong) {
    const BadMergeCase& c = GetParam();
    std::vector<std::istringstream> parts;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
        parts.emplace_back(c.parts[i]);
        names.push_back("p" + std::to_string(i + 1));
    }
    // The pointers are collected in a second pass because each emplace_back above may reallocate
    // the vector and move the streams, which would leave earlier pointers dangling.
    std::vector<std::istream*> streams;
    for (std::istringstream& part : parts) {
        streams.push_back(&part);
    }
    std::ostringstream out;
    const Status status = mergeSweepTables(streams, names, out);
    EXPECT_EQ(status.code, StatusCode::badInput);
    EXPECT_EQ(status.message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, BadMerge,
    ::testing::Values(
        BadMergeCase{"MissingShard", {"variant,x\n1,a\n4,d\n", "variant,x\n3,c\n"},
                     "variant 2 is in none of the parts: is a shard missing?"},
        BadMergeCase{"TwiceTheSameShard", {"variant,x\n1,a\n", "variant,x\n1,a\n"},
                     "variant 1 is in both p1 and p2"},
        BadMergeCase{"OtherSweep", {"variant,x\n1,a\n", "variant,y\n2,b\n"},
                     "p2:1: the header differs from that of p1: the parts come from different sweeps"},
        BadMergeCase{"NotATable", {"time,x\n1,a\n"}, "p1:1: not a sweep table (no variant column)"},
        BadMergeCase{"Empty", {"variant,x\n1,a\n", ""}, "p2 is empty"},
        BadMergeCase{"OutOfOrder", {"variant,x\n1,a\n2,b\n1,c\n"}, "p1:4: variant 1 after variant 2"}),
    [](const auto& info) { return info.param.name; });

#ifdef __linux__
TEST(RunSweep, AllCoresMeansThoseTheProcessMayRunOn) {
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = 0;
    // The loop ends because a running thread has at least one CPU in its mask. CPU 0 can't be
    // assumed, as a container or a batch system may have excluded it.
    while (!CPU_ISSET(first, &saved)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    // The count is kept and the old mask restored before anything is checked, so that a failed
    // check can't leave the tests that follow bound to one CPU.
    const unsigned bound = workerCount(0);
    ::sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(bound, 1u);
    EXPECT_EQ(workerCount(0), static_cast<unsigned>(CPU_COUNT(&saved)));
    // A count other than 0 is taken as given.
    EXPECT_EQ(workerCount(3), 3u);
}
#endif

TEST(RunSweep, StopsWhenCancelledAndWhenARowFails) {
    RunCase base;
    base.steps = 60;
    const SweepPlan plan = axesPlan({"collectorArea=1:40:1"});
    std::atomic<bool> cancel{false};
    SweepSettings settings;
    settings.jobs = 4;
    settings.cancel = &cancel;
    // A plain counter is enough as long as rows are delivered one at a time; the cancel flag is
    // atomic because the workers may read it while the callback sets it.
    long rows = 0;
    SweepOutcome outcome = runSweep(plan, base, settings, {.start = nullptr, .row = [&](const VariantResult&) {
                                                               if (++rows == 3) {
                                                                   cancel = true;
                                                               }
                                                               return Status::success();
                                                           }});
    // Cancelling is not an error: the status stays ok and a separate flag tells of it. The third
    // row sets the flag and is the last one delivered, although other workers may already have
    // begun later variants.
    EXPECT_TRUE(outcome.status.ok());
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.variantsDone, 3);

    // The flag is still true from the first half, so the sweep must be detached from it or it
    // would stop at once.
    settings.cancel = nullptr;
    outcome = runSweep(plan, base, settings, {.start = nullptr, .row = [&](const VariantResult& result) {
                                                  return result.variant.number == 5
                                                             ? Status::fileFailure("disk full")
                                                             : Status::success();
                                              }});
    // The callback's own status comes back as the sweep's. Rows arrive in plan order, so variants
    // 1 to 4 were accepted before the fifth failed, and the failed row is not counted.
    EXPECT_EQ(outcome.status.code, StatusCode::fileFailure);
    EXPECT_EQ(outcome.variantsDone, 4);
}

}  // namespace
}  // namespace tervalo::runner
