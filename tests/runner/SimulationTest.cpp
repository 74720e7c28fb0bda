// The run loop: what observers see matches the model driven by hand, bit
// for bit; parameter changes act from their row's first step; the step
// limit stops before another row is read; a failing source abandons the run;
// rows lent in stretches run as the same rows read one by one.
#include "runner/Simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "model/ParameterTable.h"
#include "support/Bits.h"

namespace tervalo::runner {
namespace {

using tervalo::testing::sameBits;

// Rows given in advance; reading the row at `failAt` fails.
class ScriptedSource : public InputSource {
public:
    explicit ScriptedSource(std::vector<SourceRow> rows, std::size_t failAt = SIZE_MAX)
        : rows_(std::move(rows)), failAt_(failAt) {}

    bool next(SourceRow& row, Status& status) override {
        if (read_ == failAt_) {
            status = Status::badInput("row " + std::to_string(read_ + 1) + " is bad");
            return false;
        }
        if (read_ == rows_.size()) {
            return false;
        }
        row = rows_[read_++];
        return true;
    }
    std::string where() const override { return "row " + std::to_string(read_) + ": "; }

    std::size_t rowsRead() const { return read_; }

private:
    std::vector<SourceRow> rows_;
    std::size_t failAt_;
    std::size_t read_ = 0;
};

// Everything an observer is told, in order.
class RecordingObserver : public RunObserver {
public:
    void start(long plannedSteps) override { events.push_back("start " + std::to_string(plannedSteps)); }
    void warn(const std::string& message) override { events.push_back("warn " + message); }
    void afterStep(long stepsDone, const MeterArray& meters) override {
        ASSERT_EQ(stepsDone, static_cast<long>(rows.size()) + 1);
        rows.push_back(meters);
    }
    void finish(long stepsDone, const MeterArray&) override {
        events.push_back("finish " + std::to_string(stepsDone));
    }
    void abandon(long stepsDone) override { events.push_back("abandon " + std::to_string(stepsDone)); }

    std::vector<std::string> events;  // start, warnings, finish or abandon
    std::vector<MeterArray> rows;     // the meters after every step
};

ExternalInputs sunnyMinute(double irradiance) {
    return {.irradianceTotal = irradiance,
            .irradianceDiffuse = 100.0,
            .incidenceAngle = 30.0,
            .outdoorTemperature = 15.0,
            .coldWaterTemperature = 10.0,
            .buildingDrawFlow = 400.0};
}

ParameterSetting setting(std::string_view name, double value) { return {findParameter(name), value}; }

// Three rows: 40 steps of sun, 30 with a larger field and a higher tap
// temperature, 20 at a lower irradiance.
std::vector<SourceRow> threeRows() {
    return {
        {.inputs = sunnyMinute(900.0), .changes = {}, .steps = 40},
        {.inputs = sunnyMinute(900.0),
         .changes = {setting("collectorArea", 60.0), setting("tapSetpointTemperature", 45.0)},
         .steps = 30},
        {.inputs = sunnyMinute(300.0), .changes = {}, .steps = 20},
    };
}

TEST(Simulation, ObserversSeeTheMetersOfTheModelDrivenByHand) {
    Parameters initial = defaultParameters();
    initial.dwellingCount2 = 7.0;
    initial.buildingDrawWeight = 3290.0;  // 7 * 70 + 10 * (35 + 105 + 140): the split stays whole
    const std::vector<SourceRow> rows = threeRows();

    auto expected = std::make_unique<ModelInstance>();
    expected->parameters = initial;
    expected->model.initialize();
    std::vector<MeterArray> byHand;
    for (const SourceRow& row : rows) {
        applySettings(row.changes, expected->parameters);
        for (long i = 0; i < row.steps; ++i) {
            expected->inputs = row.inputs;
            expected->model.step();
            byHand.push_back(expected->model.state().energyMeters);
        }
    }

    Simulation simulation(initial);
    ScriptedSource source(rows);
    RecordingObserver observer;
    RunObserver* observers[] = {&observer};
    ASSERT_TRUE(simulation.run(source, observers).ok());
    ASSERT_EQ(observer.rows.size(), byHand.size());
    for (std::size_t step = 0; step < byHand.size(); ++step) {
        for (std::size_t channel = 0; channel < meterCount; ++channel) {
            ASSERT_TRUE(sameBits(observer.rows[step][channel], byHand[step][channel]))
                << "after step " << step + 1 << ", " << outputChannelTable[channel].name;
        }
    }
    EXPECT_EQ(observer.events, (std::vector<std::string>{"start 0", "finish 90"}));
    EXPECT_EQ(simulation.stepsDone(), 90);
    EXPECT_EQ(simulation.parameters().collectorArea, 60.0);

    // A second run starts again from the initial parameters.
    ScriptedSource again(rows);
    RecordingObserver second;
    RunObserver* secondObservers[] = {&second};
    ASSERT_TRUE(simulation.run(again, secondObservers).ok());
    ASSERT_EQ(second.rows.size(), byHand.size());
    EXPECT_TRUE(sameBits(second.rows.back()[Channel::collectorEnergy], byHand.back()[Channel::collectorEnergy]));
}

TEST(Simulation, TheStepLimitEndsTheRunWithoutReadingAnotherRow) {
    Simulation simulation(defaultParameters());
    ScriptedSource source(threeRows(), 2);  // the third row would fail
    RecordingObserver observer;
    RunObserver* observers[] = {&observer};
    ASSERT_TRUE(simulation.run(source, observers, 70).ok());
    EXPECT_EQ(source.rowsRead(), 2u);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"start 70", "finish 70"}));

    // A limit within a row cuts the row short.
    ScriptedSource shorter(threeRows());
    RecordingObserver cut;
    RunObserver* cutObservers[] = {&cut};
    ASSERT_TRUE(simulation.run(shorter, cutObservers, 45).ok());
    EXPECT_EQ(cut.rows.size(), 45u);
    EXPECT_EQ(shorter.rowsRead(), 2u);
}

TEST(Simulation, AFailingSourceAbandonsEveryObserverWithItsMessage) {
    Simulation simulation(defaultParameters());
    ScriptedSource source(threeRows(), 2);
    RecordingObserver first;
    RecordingObserver second;
    RunObserver* observers[] = {&first, &second};
    const Status status = simulation.run(source, observers);
    EXPECT_EQ(status.code, StatusCode::badInput);
    EXPECT_EQ(status.message, "row 3 is bad");
    for (const RecordingObserver* observer : {&first, &second}) {
        EXPECT_EQ(observer->events, (std::vector<std::string>{"start 0", "abandon 70"}));
        EXPECT_EQ(observer->rows.size(), 70u);
    }
}

struct NonFiniteCase {
    const char* name;
    std::size_t row;                   // of threeRows(), 0-based
    double ExternalInputs::*input;     // the input made non-finite, or null
    double value;                      // its value, or that of the parameter change
    long stepsDone;                    // steps run before the row
    const char* message;
};

// Shown by its name when a case fails.
void PrintTo(const NonFiniteCase& c, std::ostream* os) { *os << c.name; }

class NonFiniteRow : public ::testing::TestWithParam<NonFiniteCase> {};

TEST_P(NonFiniteRow, StopsTheRunBeforeTheModelSeesIt) {
    const NonFiniteCase& c = GetParam();
    std::vector<SourceRow> rows = threeRows();
    if (c.input != nullptr) {
        rows[c.row].inputs.*c.input = c.value;
    } else {
        rows[c.row].changes.push_back(setting("collectorArea", c.value));
    }
    Simulation simulation(defaultParameters());
    ScriptedSource source(rows);
    RecordingObserver observer;
    RunObserver* observers[] = {&observer};
    const Status status = simulation.run(source, observers);
    EXPECT_EQ(status.code, StatusCode::badInput);
    EXPECT_EQ(status.message, c.message);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"start 0", "abandon " + std::to_string(c.stepsDone)}));
    EXPECT_EQ(simulation.stepsDone(), c.stepsDone);
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Simulation, NonFiniteRow,
    ::testing::Values(
        NonFiniteCase{"DrawFlowNotANumber", 1, &ExternalInputs::buildingDrawFlow, notANumber, 40,
                      "row 2: step 41: input buildingDrawFlow is nan, not a finite number"},
        NonFiniteCase{"IrradianceInfinite", 0, &ExternalInputs::irradianceTotal, infinity, 0,
                      "row 1: step 1: input irradianceTotal is inf, not a finite number"},
        NonFiniteCase{"ColdWaterMinusInfinity", 2, &ExternalInputs::coldWaterTemperature, -infinity, 70,
                      "row 3: step 71: input coldWaterTemperature is -inf, not a finite number"},
        NonFiniteCase{"ParameterChangeNotANumber", 2, nullptr, notANumber, 70,
                      "row 3: step 71: parameter collectorArea is nan, not a finite number"}),
    [](const auto& info) { return info.param.name; });

// Rows of one step each, lent in stretches of at most `lend` rows; every
// third time it is asked, it lends none, so that the next row comes through
// next(). With `lend` 0 every row comes through next().
class LendingSource : public InputSource {
public:
    LendingSource(std::vector<ExternalInputs> rows, long lend) : rows_(std::move(rows)), lend_(lend) {}

    std::span<const ExternalInputs> nextStretch(long most) override {
        const long left = static_cast<long>(rows_.size() - read_);
        if (lend_ == 0 || ++asked_ % 3 == 0 || left == 0) {
            return {};
        }
        const std::size_t count = static_cast<std::size_t>(std::min({lend_, most, left}));
        const std::span<const ExternalInputs> stretch(rows_.data() + read_, count);
        read_ += count;
        return stretch;
    }
    bool next(SourceRow& row, Status&) override {
        if (read_ == rows_.size()) {
            return false;
        }
        row = SourceRow{.inputs = rows_[read_++], .changes = {}, .steps = 1};
        return true;
    }
    std::string where() const override { return "series: "; }

private:
    std::vector<ExternalInputs> rows_;
    long lend_;
    std::size_t read_ = 0;
    long asked_ = 0;
};

struct StretchCase {
    const char* name;
    long badRow;    // 0-based row whose draw-off is NaN, or -1
    long maxSteps;  // the step limit, 0 for none
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

class LentStretches : public ::testing::TestWithParam<StretchCase> {};

// Lent 7 at a time, the 40 rows come as rows 0-6 and 7-13 lent, 14 read,
// 15-21 and 22-28 lent, 29 read, and so on.
TEST_P(LentStretches, RunAsTheSameRowsReadOneByOne) {
    const StretchCase& c = GetParam();
    std::vector<ExternalInputs> rows;
    for (int row = 0; row < 40; ++row) {
        rows.push_back(sunnyMinute(20.0 * row));
    }
    if (c.badRow >= 0) {
        rows[static_cast<std::size_t>(c.badRow)].buildingDrawFlow = notANumber;
    }
    const auto runOver = [&](long lend, RecordingObserver& observer, Status& status) {
        Simulation simulation(defaultParameters());
        LendingSource source(rows, lend);
        RunObserver* observers[] = {&observer};
        status = simulation.run(source, observers, c.maxSteps);
        return simulation.stepsDone();
    };
    RecordingObserver oneByOne;
    RecordingObserver lent;
    Status oneByOneStatus;
    Status lentStatus;
    const long oneByOneSteps = runOver(0, oneByOne, oneByOneStatus);
    EXPECT_EQ(runOver(7, lent, lentStatus), oneByOneSteps);
    EXPECT_EQ(lentStatus.code, oneByOneStatus.code);
    EXPECT_EQ(lentStatus.message, oneByOneStatus.message);
    EXPECT_EQ(lent.events, oneByOne.events);
    ASSERT_EQ(lent.rows.size(), oneByOne.rows.size());
    for (std::size_t step = 0; step < lent.rows.size(); ++step) {
        for (std::size_t channel = 0; channel < meterCount; ++channel) {
            ASSERT_TRUE(sameBits(lent.rows[step][channel], oneByOne.rows[step][channel]))
                << "after step " << step + 1 << ", " << outputChannelTable[channel].name;
        }
    }
    const bool faultReached = c.badRow >= 0 && (c.maxSteps == 0 || c.badRow < c.maxSteps);
    EXPECT_EQ(oneByOneSteps, faultReached ? c.badRow : c.maxSteps != 0 ? c.maxSteps : 40);
    EXPECT_EQ(lentStatus.ok(), !faultReached);
    if (faultReached) {
        EXPECT_EQ(lentStatus.message,
                  "series: step " + std::to_string(c.badRow + 1) +
                      ": input buildingDrawFlow is nan, not a finite number");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Simulation, LentStretches,
    ::testing::Values(StretchCase{"AllFinite", -1, 0},
                      StretchCase{"LimitWithinAStretch", -1, 25},
                      StretchCase{"NotANumberInTheFirstRow", 0, 0},
                      StretchCase{"NotANumberFirstOfAStretch", 7, 0},
                      StretchCase{"NotANumberWithinAStretch", 12, 0},
                      StretchCase{"NotANumberInARowRead", 14, 0},
                      StretchCase{"NotANumberPastTheLimit", 30, 25}),
    [](const auto& info) { return info.param.name; });

TEST(Simulation, WarnsOfTheInitialParametersAndOfEachNewConditionWhereItArises) {
    Parameters initial = defaultParameters();
    initial.timeStep = 30.0;
    std::vector<SourceRow> rows = threeRows();
    rows[0].changes = {setting("hydronicBackupShare2", 0.5)};
    rows[1].changes = {setting("hydronicBackupShare2", 0.6)};  // the same condition goes on
    rows[2].changes = {setting("timeStep", 60.0)};             // one clears, none appears

    Simulation simulation(initial);
    ScriptedSource source(rows);
    RecordingObserver observer;
    RunObserver* observers[] = {&observer};
    ASSERT_TRUE(simulation.run(source, observers).ok());
    ASSERT_EQ(observer.events.size(), 4u);
    EXPECT_EQ(observer.events[0].rfind("warn timeStep = 30 s", 0), 0u) << observer.events[0];
    EXPECT_EQ(observer.events[1], "start 0");
    EXPECT_EQ(observer.events[2].rfind("warn row 1: hydronicBackupShare2 = 0.5 but type 2", 0), 0u)
        << observer.events[2];
    EXPECT_EQ(observer.events[3], "finish 90");
}

}  // namespace
}  // namespace tervalo::runner
