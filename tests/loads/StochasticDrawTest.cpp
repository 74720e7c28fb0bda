#include "loads/StochasticDraw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "loads/Building.h"
#include "loads/ProfileSummary.h"
#include "loads/YearFingerprint.h"

namespace tervalo::loads {
namespace {

StochasticOptions defaultBuilding() {
    StochasticOptions options;
    options.dwellingOccupants = occupantsByDwelling(BuildingDescription{});
    return options;
}

double litres(const DrawFlowSeries& flow, int firstDay, int days) {
    double sum = 0.0;
    for (long i = static_cast<long>(firstDay) * stepsPerDay;
         i < static_cast<long>(firstDay + days) * stepsPerDay; ++i) {
        sum += stepVolume(flow[static_cast<std::size_t>(i)]);
    }
    return sum;
}

// The year holds what it is defined to hold: 45 l a person a day over the
// year, the season's swing summing to nothing; holidays take their days out;
// a household large enough to need its daily counts drawn in parts.
// The tolerance is the rounding of the year's sums.
TEST(StochasticDraw, YearVolumeMeetsItsDefinition) {
    struct Case {
        const char* name;
        std::vector<double> occupants;  // of each dwelling
        std::vector<HolidayPeriod> holidays;
        double personDays;  // people times the days of the year
    };
    const Case cases[] = {
        {"default building, no holidays", occupantsByDwelling({}), {}, 100.0 * 365},
        {"two weeks of holidays in August", occupantsByDwelling({}), {{212, 14}}, 100.0 * 365},
        {"one hostel of 300 people", {300}, {}, 300.0 * 365},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StochasticOptions options;
        options.dwellingOccupants = c.occupants;
        options.holidays = c.holidays;
        const DrawFlowSeries flow = stochasticDrawFlow(options);
        const double people = c.personDays / daysPerYear;
        double expected = 0.0;
        for (double v : stochasticDailyVolumePerPerson(options)) {
            expected += people * v;
        }
        EXPECT_NEAR(litres(flow, 0, daysPerYear), expected, 1e-9 * expected);
        if (c.holidays.empty()) {
            EXPECT_NEAR(expected, 45.0 * c.personDays, 1e-9 * expected);
        } else {
            EXPECT_EQ(litres(flow, 213, 12), 0.0);  // wholly inside, clear of draws running over midnight
            EXPECT_LT(expected, 45.0 * c.personDays);
        }
    }
}

// One dwelling of the method's reference 200 l a day without a season: its
// categories hold their shares of the volume exactly, and their counts over
// the year match the method's events a day within four standard deviations
// of a Poisson count of that mean.
TEST(StochasticDraw, CategoriesKeepTheMethodsSharesAndCounts) {
    StochasticOptions options;
    options.dwellingOccupants = {1};
    options.litresPerPersonDay = 200;
    options.seasonalAmplitude = 0;
    struct Case {
        const char* name;
        DrawCategory category;
        double share;      // of the volume
        double perDay;     // events a day at 200 l
        int minutes;       // duration of one
    };
    const Case cases[] = {
        {"short", DrawCategory::shortDraw, 0.14, 28, 1},
        {"medium", DrawCategory::mediumDraw, 0.36, 12, 1},
        {"bath", DrawCategory::bath, 0.10, 1.0 / 7, 10},
        {"shower", DrawCategory::shower, 0.40, 2, 5},
    };
    const std::vector<StochasticEvent> events = stochasticDwellingEvents(options, 0);
    const double yearVolume = 200.0 * daysPerYear;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double count = 0;
        double volume = 0.0;
        for (const StochasticEvent& event : events) {
            if (event.category == c.category) {
                ++count;
                volume += event.flow * c.minutes;
            }
        }
        EXPECT_NEAR(volume, c.share * yearVolume, 1e-12 * yearVolume);
        const double expected = c.perDay * daysPerYear;
        EXPECT_NEAR(count, expected, 4.0 * std::sqrt(expected));
    }
}

TEST(StochasticDraw, SameSeedSameYearBitForBit) {
    const StochasticOptions options = defaultBuilding();
    const DrawFlowSeries first = stochasticDrawFlow(options);
    const DrawFlowSeries second = stochasticDrawFlow(options);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(stepsPerYear));
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(double)), 0);
    StochasticOptions other = options;
    other.seed += 1;
    EXPECT_NE(stochasticDrawFlow(other), first);
}

// Winter draws more than summer by about the seasonal amplitude (the mean of
// 1 + 0.1 cos over January is 1.09, over July 0.92), weekday mornings start
// earlier than weekend ones; forty dwellings keep the noise well below that.
TEST(StochasticDraw, SeasonAndWeekShapeTheYear) {
    StochasticOptions options = defaultBuilding();
    const DrawFlowSeries flow = stochasticDrawFlow(options);
    EXPECT_GT(litres(flow, 0, 31) / litres(flow, 181, 31), 1.1);

    options.seasonalAmplitude = 0.0;
    const std::array<double, daysPerYear> flat = stochasticDailyVolumePerPerson(options);
    EXPECT_EQ(flat[0], 45.0);

    double weekdayEarly = 0.0;
    double weekendEarly = 0.0;
    for (int day = 0; day < daysPerYear; ++day) {
        const bool weekend = (day + options.firstWeekday) % 7 >= 5;
        const double early = litres(flow, day, 1) > 0.0
                                 ? [&] {
                                       double sum = 0.0;
                                       for (int m = 6 * 60; m < 8 * 60; ++m) {
                                           sum += stepVolume(flow[day * stepsPerDay + m]);
                                       }
                                       return sum / litres(flow, day, 1);
                                   }()
                                 : 0.0;
        (weekend ? weekendEarly : weekdayEarly) += early / (weekend ? 104.0 : 261.0);
    }
    EXPECT_GT(weekdayEarly, 1.5 * weekendEarly);
}

// The default building's year of the default seed, pinned: the figure is that
// of this build and of the 32-bit Windows build alike, and a change to any bit
// of the year is a change of the generator.
TEST(StochasticDraw, DefaultYearIsPinned) {
    EXPECT_EQ(yearFingerprint(stochasticDrawFlow(defaultBuilding())), 0xCDD264258606A896ULL);
}

// A dwelling's mean draw past what single tappings can make up is refused by
// name, and the year of one asked for nonetheless is computed at the largest
// (once an endless count: the volume outgrew the subtraction of its parts).
TEST(StochasticDraw, ADwellingDrawingMoreThanTappingsCanIsRefused) {
    struct Case {
        const char* name;
        double occupants;
        double litresPerPersonDay;
        bool refused;
    };
    const Case cases[] = {
        {"the largest volume", 1000.0, 100.0, false},
        {"just above it", 1000.0, 100.00000000000001, true},
        {"a volume past every count", 1.0, 1e300, true},
        {"an infinite volume", 1.0, INFINITY, true},
        {"no volume", 0.0, 45.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StochasticOptions options;
        options.dwellingOccupants = {0.0, c.occupants};  // the first dwelling draws nothing
        options.litresPerPersonDay = c.litresPerPersonDay;
        const std::string error = stochasticVolumeError(options);
        EXPECT_EQ(!error.empty(), c.refused) << error;
        if (c.refused) {
            EXPECT_NE(error.find("dwelling 2"), std::string::npos) << error;
        }
    }
    StochasticOptions huge;
    huge.dwellingOccupants = {1.0};
    huge.litresPerPersonDay = 1e300;
    StochasticOptions largest = huge;
    largest.litresPerPersonDay = largestStochasticDwellingVolume;
    EXPECT_EQ(yearFingerprint(stochasticDrawFlow(huge)), yearFingerprint(stochasticDrawFlow(largest)));
}

}  // namespace
}  // namespace tervalo::loads
