// The draw-off put over another source: every other input, parameter change
// and position passes through, rows of many steps become steps, a day of
// 1,440 steps is read ahead, the inner source's failure still comes after the
// steps before it, rows lent in stretches are lent on and run as the same
// steps, and the tapping cycles met step by step are the year the
// loads library computes from the same cold water, bit for bit. Then the
// building description as text: its errors, and the option over the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "loads/TappingCycle.h"
#include "runner/BuildingDraw.h"
#include "runner/DrawOffSource.h"
#include "runner/ReferenceYear.h"
#include "runner/Simulation.h"
#include "runner/Sources.h"
#include "support/Bits.h"

namespace tervalo::runner {
namespace {

using tervalo::testing::sameBits;

// Rows given beforehand, then the end or a failure.
class ListSource : public InputSource {
public:
    ListSource(std::vector<SourceRow> rows, bool failAtEnd) : rows_(std::move(rows)), failAtEnd_(failAtEnd) {}

    bool next(SourceRow& row, Status& status) override {
        if (read_ == rows_.size()) {
            status = failAtEnd_ ? Status::badInput("row " + std::to_string(read_ + 1) + " is bad")
                                : Status::success();
            return false;
        }
        row = rows_[read_++];
        return true;
    }
    std::string where() const override { return "row " + std::to_string(read_) + ": "; }
    long plannedSteps() const override { return 1234; }

private:
    std::vector<SourceRow> rows_;
    bool failAtEnd_;
    std::size_t read_ = 0;
};

SourceRow inputRow(double coldWater, long steps, std::vector<ParameterSetting> changes = {}) {
    SourceRow row;
    row.inputs = {.irradianceTotal = 500.0, .irradianceDiffuse = 100.0, .incidenceAngle = 30.0,
                  .outdoorTemperature = 5.0, .coldWaterTemperature = coldWater, .buildingDrawFlow = 999.0};
    row.changes = std::move(changes);
    row.steps = steps;
    return row;
}

// A profile of three steps, repeated: 0, 10, 20 l/h.
SeriesDrawOff threeStepProfile() { return SeriesDrawOff({0.0, 10.0, 20.0}); }

TEST(DrawOffSource, PassesTheInputsThroughStepByStepWithTheProfilesFlow) {
    const ParameterSetting change{findParameter("collectorArea"), 60.0};
    // 1,000 steps, then a row over the day's end, then one more: two days read.
    ListSource inner({inputRow(10.0, 1000), inputRow(11.0, 800, {change}), inputRow(12.0, 1)}, false);
    SeriesDrawOff profile = threeStepProfile();
    DrawOffSource source(inner, profile);
    EXPECT_EQ(source.plannedSteps(), 1234);
    ASSERT_TRUE(source.open().ok());
    SourceRow row;
    Status status;
    long step = 0;
    while (source.next(row, status)) {
        ASSERT_EQ(row.steps, 1);
        EXPECT_TRUE(sameBits(row.inputs.buildingDrawFlow, 10.0 * static_cast<double>(step % 3))) << step;
        const double cold = step < 1000 ? 10.0 : step < 1800 ? 11.0 : 12.0;
        EXPECT_EQ(row.inputs.coldWaterTemperature, cold) << step;
        EXPECT_EQ(row.inputs.irradianceTotal, 500.0);
        EXPECT_EQ(row.changes.size(), step == 1000 ? 1u : 0u) << step;
        const std::string where = step < 1000 ? "row 1: " : step < 1800 ? "row 2: " : "row 3: ";
        EXPECT_EQ(source.where(), where) << step;
        ++step;
    }
    EXPECT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(step, 1801);
}

TEST(DrawOffSource, InnerFailureComesAfterTheStepsReadBeforeIt) {
    ListSource inner({inputRow(10.0, 5)}, true);
    SeriesDrawOff profile = threeStepProfile();
    DrawOffSource source(inner, profile);
    SourceRow row;
    Status status;
    long steps = 0;
    while (source.next(row, status)) {
        ++steps;
    }
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(status.message, "row 2 is bad");
}

// The reference weather's mains, met day by day, give the year that
// loads::tappingDrawFlow makes from the same 525,600 temperatures.
// Entries of rows: a stretch of one-step rows that the source lends when
// `lend` (and yields one row at a time otherwise), or a row through next().
// Its position is the entry's, as a stretch's is after the stretch.
struct Entry {
    std::vector<ExternalInputs> lent;  // the stretch's rows, or empty for `row`
    SourceRow row;
};

class EntrySource : public InputSource {
public:
    EntrySource(std::vector<Entry> entries, bool lend) : entries_(std::move(entries)), lend_(lend) {}

    std::span<const ExternalInputs> nextStretch(long most) override {
        if (!lend_ || entry_ == entries_.size() || entries_[entry_].lent.empty()) {
            return {};
        }
        const std::vector<ExternalInputs>& lent = entries_[entry_].lent;
        const std::size_t count = std::min(static_cast<std::size_t>(most), lent.size() - inEntry_);
        const std::span<const ExternalInputs> stretch(lent.data() + inEntry_, count);
        advance(count);
        return stretch;
    }
    bool next(SourceRow& row, Status&) override {
        if (entry_ == entries_.size()) {
            return false;
        }
        const Entry& entry = entries_[entry_];
        if (entry.lent.empty()) {
            row = entry.row;
            advance(1);
        } else {
            row = SourceRow{.inputs = entry.lent[inEntry_], .changes = {}, .steps = 1};
            advance(1);
        }
        return true;
    }
    std::string where() const override { return "entry " + std::to_string(where_ + 1) + ": "; }

private:
    void advance(std::size_t rows) {
        where_ = entry_;
        inEntry_ += rows;
        const std::size_t size = entries_[entry_].lent.empty() ? 1 : entries_[entry_].lent.size();
        if (inEntry_ == size) {
            ++entry_;
            inEntry_ = 0;
        }
    }

    std::vector<Entry> entries_;
    bool lend_;
    std::size_t entry_ = 0;    // the next entry
    std::size_t inEntry_ = 0;  // rows of it yielded
    std::size_t where_ = 0;    // the entry of the last row yielded
};

// Everything a run tells an observer: the meters after every step, then how it ended.
class MeterRecorder : public RunObserver {
public:
    void warn(const std::string& message) override { events.push_back("warn " + message); }
    void afterStep(long, const MeterArray& meters) override { rows.push_back(meters); }
    void finish(long stepsDone, const MeterArray&) override {
        events.push_back("finish " + std::to_string(stepsDone));
    }
    void abandon(long stepsDone) override { events.push_back("abandon " + std::to_string(stepsDone)); }
    std::vector<MeterArray> rows;
    std::vector<std::string> events;
};

struct LentCase {
    const char* name;
    long badStep;   // 0-based step whose cold water is NaN, or -1
    long maxSteps;  // the run's step limit, 0 for none
};

void PrintTo(const LentCase& c, std::ostream* os) { *os << c.name; }

class DrawOffOverLentRows : public ::testing::TestWithParam<LentCase> {};

// Three days: 1,000 lent rows, a row of 300 steps with a parameter change
// that warns, 900 lent rows over the first day's end, a row of 1,500 steps
// over the second's, 100 lent rows. Lent on as stretches, they run as the
// same rows yielded one by one.
TEST_P(DrawOffOverLentRows, RunAsTheSameStepsOneByOne) {
    const LentCase& c = GetParam();
    const auto minutes = [](long first, long count) {
        std::vector<ExternalInputs> rows;
        for (long step = first; step < first + count; ++step) {
            rows.push_back(inputRow(8.0 + 0.001 * static_cast<double>(step), 1).inputs);
        }
        return rows;
    };
    std::vector<Entry> entries = {
        {minutes(0, 1000), {}},
        {{}, inputRow(11.0, 300, {{findParameter("collectorArea"), 60.0}, {findParameter("dwellingCount1"), 11.0}})},
        {minutes(1300, 900), {}},
        {{}, inputRow(12.0, 1500)},
        {minutes(3700, 100), {}},
    };
    if (c.badStep >= 0) {
        entries[2].lent[static_cast<std::size_t>(c.badStep - 1300)].coldWaterTemperature =
            std::numeric_limits<double>::quiet_NaN();
    }
    const auto runOver = [&](bool lend, MeterRecorder& recorder) {
        EntrySource inner(entries, lend);
        SeriesDrawOff profile = threeStepProfile();
        DrawOffSource source(inner, profile);
        RunObserver* observers[] = {&recorder};
        return Simulation(defaultParameters()).run(source, observers, c.maxSteps);
    };
    MeterRecorder oneByOne;
    MeterRecorder lent;
    const Status expected = runOver(false, oneByOne);
    const Status status = runOver(true, lent);
    EXPECT_EQ(status.code, expected.code);
    EXPECT_EQ(status.message, expected.message);
    EXPECT_EQ(lent.events, oneByOne.events);
    ASSERT_EQ(lent.rows.size(), oneByOne.rows.size());
    for (std::size_t step = 0; step < lent.rows.size(); ++step) {
        for (std::size_t channel = 0; channel < meterCount; ++channel) {
            ASSERT_TRUE(sameBits(lent.rows[step][channel], oneByOne.rows[step][channel]))
                << "after step " << step + 1 << ", channel " << channel;
        }
    }
    const long total = c.badStep >= 0 ? c.badStep : c.maxSteps != 0 ? c.maxSteps : 3800;
    EXPECT_EQ(static_cast<long>(oneByOne.rows.size()), total);
    // The change's warning names the row it came with.
    EXPECT_NE(std::find_if(lent.events.begin(), lent.events.end(),
                           [](const std::string& e) { return e.rfind("warn entry 2: ", 0) == 0; }),
              lent.events.end());
    if (c.badStep >= 0) {
        EXPECT_EQ(status.message, "entry 3: step " + std::to_string(c.badStep + 1) +
                                      ": input coldWaterTemperature is nan, not a finite number");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawOffOverLentRows,
                         ::testing::Values(LentCase{"AllFinite", -1, 0},
                                           LentCase{"StepLimitInALentStretch", -1, 2000},
                                           LentCase{"NotANumberInALentRowOfTheNextDay", 1500, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DrawOffSource, TappingsMetStepByStepAreTheLibrarysYearBitForBit) {
    const ReferenceYear year;
    std::vector<double> cold(static_cast<std::size_t>(ReferenceYear::stepCount));
    for (long step = 0; step < ReferenceYear::stepCount; ++step) {
        cold[static_cast<std::size_t>(step)] = year.inputsAt(step).coldWaterTemperature;
    }
    const loads::TappingOptions options{.profile = loads::TappingProfile::XL, .dwellings = 24};
    const loads::DrawFlowSeries expected = loads::tappingDrawFlow(options, cold);

    TappingDrawOff profile(options);
    ReferenceYearSource weather(year, ReferenceYear::stepCount);
    DrawOffSource source(weather, profile);
    SourceRow row;
    Status status;
    long step = 0;
    long mismatches = 0;
    while (source.next(row, status)) {
        const auto same = sameBits(row.inputs.buildingDrawFlow, expected[static_cast<std::size_t>(step)]);
        if (!same && ++mismatches <= 3) {
            ADD_FAILURE() << "step " << step << ": " << same.message();
        }
        ++step;
    }
    EXPECT_EQ(step, ReferenceYear::stepCount);
    EXPECT_EQ(mismatches, 0);
}

TEST(BuildingDraw, DescriptionTextErrorsNameTheValue) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"three numbers", "8,8,6", "--dwellings '8,8,6': expected four numbers"},
        {"not a number", "8,x,6,2", "the value for type 2, 'x', is not a finite number of zero or more"},
        {"negative", "8,8,-6,2", "the value for type 3, '-6', is not a finite number"},
        {"empty field", "8,,6,2", "the value for type 2, '', is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildingDrawOptions options;
        options.dwellings = c.text;
        ResolvedBuilding building;
        const Status status = resolveBuilding(options, {}, building);
        EXPECT_EQ(status.code, StatusCode::badInput);
        EXPECT_NE(status.message.find(c.message), std::string::npos) << status.message;
    }
    BuildingDrawOptions empty;
    empty.occupants = "0,0,0,0";
    ResolvedBuilding building;
    EXPECT_NE(resolveBuilding(empty, {}, building).message.find("the building has no occupants"),
              std::string::npos);
}

TEST(BuildingDraw, OptionsOverTheParameterFileOverTheDefaultBuilding) {
    const std::vector<NamedText> file = {{"dwellings", "1,2,3,4", "b.params:1: "},
                                         {"occupants", "2,2,2,2", "b.params:2: "},
                                         {"dwellings", "4,3,2,1", "b.params:3: "}};
    ResolvedBuilding building;
    BuildingDrawOptions options;
    ASSERT_TRUE(resolveBuilding(options, {}, building).ok());
    EXPECT_FALSE(building.described);
    EXPECT_EQ(building.description.dwellings, (loads::DwellingTypeValues{10, 10, 10, 10}));

    ASSERT_TRUE(resolveBuilding(options, file, building).ok());
    EXPECT_TRUE(building.described);
    EXPECT_EQ(building.description.dwellings, (loads::DwellingTypeValues{4, 3, 2, 1}));  // the later line
    EXPECT_EQ(building.description.occupants, (loads::DwellingTypeValues{2, 2, 2, 2}));

    options.occupants = "1,1,1,1";
    ASSERT_TRUE(resolveBuilding(options, file, building).ok());
    EXPECT_EQ(building.description.occupants, (loads::DwellingTypeValues{1, 1, 1, 1}));

    const std::vector<NamedText> bad = {{"occupants", "2,2", "b.params:7: "}};
    EXPECT_EQ(resolveBuilding({}, bad, building).message.substr(0, 26), "b.params:7: occupants '2,2");

    Parameters parameters = defaultParameters();
    applyBuilding({.dwellings = {8, 8, 6, 2}, .occupants = {1, 2, 3, 4}}, parameters);
    EXPECT_EQ(parameters.dwellingCount3, 6.0);
    EXPECT_EQ(parameters.dwellingDrawWeight3, 105.0);
    EXPECT_EQ(parameters.buildingDrawWeight, 1750.0);
}

}  // namespace
}  // namespace tervalo::runner
