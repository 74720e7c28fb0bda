// The page of a run from its steps: the week it shows (asked for, the most
// stagnation, else the first), and the series of that week.
#include "report/RunReport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "model/ParameterTable.h"
#include "runner/Calendar.h"

namespace tervalo::report {
namespace {

using runner::calendar::stepsPerDay;

// Days of constant weather, each either dark or under a strong sun.
class DaysSource : public runner::InputSource {
public:
    explicit DaysSource(std::vector<bool> sunny) : sunny_(std::move(sunny)) {}

    bool next(runner::SourceRow& row, runner::Status&) override {
        if (day_ == sunny_.size()) {
            return false;
        }
        const double beam = sunny_[day_++] ? 1000.0 : 0.0;
        row = runner::SourceRow{.inputs = {.irradianceTotal = beam + 100.0,
                                           .irradianceDiffuse = 100.0,
                                           .incidenceAngle = 0.0,
                                           .outdoorTemperature = 35.0,
                                           .coldWaterTemperature = 15.0,
                                           .buildingDrawFlow = 0.0},
                                .changes = {},
                                .steps = stepsPerDay};
        return true;
    }

private:
    std::vector<bool> sunny_;
    std::size_t day_ = 0;
};

struct WeekCase {
    const char* name;
    std::vector<bool> sunny;  // one entry a day
    int requested;            // 0: chosen
    int week;                 // the week shown, or 0 for a refusal
    const char* why;
};

void PrintTo(const WeekCase& c, std::ostream* out) { *out << c.name; }

class ReportWeek : public ::testing::TestWithParam<WeekCase> {};

std::vector<bool> days(int dark, int sunny, int darkAfter) {
    std::vector<bool> d(static_cast<std::size_t>(dark), false);
    d.insert(d.end(), static_cast<std::size_t>(sunny), true);
    d.insert(d.end(), static_cast<std::size_t>(darkAfter), false);
    return d;
}

TEST_P(ReportWeek, IsTheOneAskedForOrTheMostStagnant) {
    const WeekCase& c = GetParam();
    Parameters parameters = defaultParameters();
    parameters.collectorSpecificFlow = 2.0;  // a slow loop: the pump's overheat limit acts under the sun
    DaysSource source(c.sunny);
    RunReportObserver observer;
    runner::RunObserver* observers[] = {&observer};
    ASSERT_TRUE(runner::Simulation(parameters).run(source, observers).ok());

    int week = 0;
    std::string why;
    const runner::Status status = chooseReportWeek(observer, c.requested, week, why);
    if (c.week == 0) {
        EXPECT_FALSE(status.ok());
        EXPECT_NE(status.message.find("--report-week"), std::string::npos) << status.message;
        return;
    }
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(week, c.week);
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;

    // Tank tops and the collector outlet every ten minutes over the week's seven days.
    const long first = static_cast<long>(week - 1) * daysPerWeek * stepsPerDay;
    const WeekTemperatures w = observer.week(first, first + daysPerWeek * stepsPerDay, why);
    ASSERT_EQ(w.series.size(), 5u);
    ASSERT_EQ(w.dayOfYear.size(), static_cast<std::size_t>(daysPerWeek * stepsPerDay / weekSampleSteps + 1));
    EXPECT_EQ(w.dayOfYear.front(), 1.0 + (week - 1) * daysPerWeek);
    EXPECT_EQ(w.series.back().name, "Collector outlet");
    EXPECT_EQ(w.series.back().values.size(), w.dayOfYear.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportWeek,
    ::testing::Values(WeekCase{"SunInTheSecondWeek", days(8, 3, 10), 0, 2, "most stagnation"},
                      WeekCase{"NoSunAShortRun", days(14, 0, 0), 0, 1, "first week"},
                      WeekCase{"AskedForTheLastWeek", days(8, 3, 10), 3, 3, "week 3"},
                      WeekCase{"AskedBeyondTheRun", days(8, 3, 10), 4, 0, ""}),
    [](const ::testing::TestParamInfo<WeekCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tervalo::report
