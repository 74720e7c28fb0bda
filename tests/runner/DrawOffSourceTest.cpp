// The draw-off put over another source: every other input, parameter change
// and position passes through, rows of many steps become steps, a day of
// 1,440 steps is read ahead, the inner source's failure still comes after the
// steps before it, and the tapping cycles met step by step are the year the
// loads library computes from the same cold water, bit for bit. Then the
// building description as text: its errors, and the option over the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loads/TappingCycle.h"
#include "runner/BuildingDraw.h"
#include "runner/DrawOffSource.h"
#include "runner/ReferenceYear.h"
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
