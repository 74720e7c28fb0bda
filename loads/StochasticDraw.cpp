#include "loads/StochasticDraw.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "loads/PortableMath.h"
#include "loads/Random.h"

namespace tervalo::loads {

const std::array<DrawCategoryDefinition, drawCategoryCount> defaultDrawCategories = {{
    {1.0, 2.0, 1, 0.14},   // short: hand washing and the like
    {6.0, 2.0, 1, 0.36},   // medium: dishes and cleaning
    {14.0, 2.0, 10, 0.10}, // bath
    {8.0, 2.0, 5, 0.40},   // shower
}};

namespace {

constexpr double fullTurn = 2.0 * std::numbers::pi;
constexpr double midpoint = 0.5;
constexpr double smallestFlowShare = 0.1;  // a drawn flow is at least this share of the mean
constexpr int hours = 24;
constexpr int daysPerWeek = 7;
constexpr int weekendDays = 2;
constexpr int saturday = 5;

using HourlyWeights = std::array<double, hours>;

// Relative probability of a start in each clock hour, by category, for
// weekdays and for weekends.
constexpr HourlyWeights weekdayTaps = {0.4, 0.2, 0.1, 0.1, 0.2, 1.0, 4.0, 6.0, 4.5, 3.0, 2.5, 3.0,
                                       4.0, 3.5, 2.5, 2.5, 3.0, 4.0, 5.5, 5.5, 4.5, 3.5, 2.0, 1.0};
constexpr HourlyWeights weekendTaps = {0.6, 0.3, 0.2, 0.1, 0.1, 0.3, 1.0, 2.5, 4.5, 5.0, 4.5, 4.0,
                                       4.5, 4.0, 3.0, 3.0, 3.0, 4.0, 5.0, 5.0, 4.5, 3.5, 2.5, 1.5};
constexpr HourlyWeights weekdayShowers = {0.2, 0.1, 0.0, 0.0, 0.2, 2.0, 8.0, 9.0, 5.0, 2.0, 1.0, 0.5,
                                          0.5, 0.5, 0.5, 0.5, 1.0, 1.5, 2.5, 3.0, 3.0, 3.0, 2.0, 1.0};
constexpr HourlyWeights weekendShowers = {0.3, 0.1, 0.0, 0.0, 0.0, 0.3, 1.5, 4.0, 6.5, 6.5, 4.5, 2.5,
                                          1.0, 0.5, 0.5, 0.5, 1.0, 1.5, 2.5, 3.0, 3.0, 3.0, 2.0, 1.0};
constexpr HourlyWeights weekdayBaths = {0.2, 0.0, 0.0, 0.0, 0.0, 0.2, 1.0, 1.0, 0.5, 0.2, 0.2, 0.2,
                                        0.2, 0.2, 0.2, 0.3, 0.5, 1.0, 2.5, 4.0, 5.0, 4.0, 2.0, 0.8};
constexpr HourlyWeights weekendBaths = {0.3, 0.0, 0.0, 0.0, 0.0, 0.1, 0.3, 0.8, 1.5, 2.0, 1.5, 1.0,
                                        0.5, 0.5, 0.5, 0.5, 1.0, 2.0, 3.0, 4.0, 4.5, 3.5, 2.0, 1.0};

const HourlyWeights& hourlyWeights(int category, bool weekend) {
    switch (static_cast<DrawCategory>(category)) {
        case DrawCategory::shortDraw:
        case DrawCategory::mediumDraw: return weekend ? weekendTaps : weekdayTaps;
        case DrawCategory::bath: return weekend ? weekendBaths : weekdayBaths;
        case DrawCategory::shower: return weekend ? weekendShowers : weekdayShowers;
    }
    return weekdayTaps;
}

// Cumulative weights of a day, for drawing the start hour by inversion.
struct StartTable {
    HourlyWeights cumulative{};
    HourlyWeights weight{};
    double total = 0.0;
};

StartTable startTable(const HourlyWeights& weights) {
    StartTable table;
    double sum = 0.0;
    for (int h = 0; h < hours; ++h) {
        sum += weights[h];
        table.cumulative[h] = sum;
        table.weight[h] = weights[h];
    }
    table.total = sum;
    return table;
}

// Start minute of the day from one uniform u: the hour where the cumulative
// weight passes u * total, the minute in proportion within it.
int startMinute(const StartTable& table, double u) {
    const double target = u * table.total;
    int h = 0;
    while (h < hours - 1 && table.cumulative[h] <= target) {
        ++h;
    }
    const double before = table.cumulative[h] - table.weight[h];
    const double within = (target - before) / table.weight[h];
    const int minute = static_cast<int>(within * minutesPerHour);
    return h * static_cast<int>(minutesPerHour) + std::clamp(minute, 0, 59);
}

// Poisson variate of mean lambda, by multiplying uniforms until their product
// falls to exp(-lambda) (Knuth, TAOCP vol. 2, 3.4.1). A large mean is taken in
// parts, a sum of Poisson variates being one, so that exp(-part) and the
// product stay far above the smallest double.
constexpr double largestPoissonPart = 200.0;

int poisson(double lambda, RandomStream& random) {
    int count = 0;
    while (lambda > 0.0) {
        const double part = lambda < largestPoissonPart ? lambda : largestPoissonPart;
        lambda -= part;
        const double limit = portableExpOfMinus(part);
        double product = random.uniform();
        while (product > limit) {
            ++count;
            product *= random.uniform();
        }
    }
    return count;
}

// The day's factor: season times the weekday or weekend factor, 0 on holidays.
std::array<double, daysPerYear> dayFactors(const StochasticOptions& options,
                                           std::array<bool, daysPerYear>& weekend) {
    std::array<bool, daysPerYear> holiday{};
    for (const HolidayPeriod& period : options.holidays) {
        for (int d = period.firstDay; d < period.firstDay + period.days; ++d) {
            if (d >= 0 && d < daysPerYear) {
                holiday[d] = true;
            }
        }
    }
    // Weekday and weekend factors whose week averages 1.
    const double weekdayFactor =
        daysPerWeek / ((daysPerWeek - weekendDays) + weekendDays * options.weekendVolumeFactor);
    const double weekendFactor = options.weekendVolumeFactor * weekdayFactor;
    std::array<double, daysPerYear> factor{};
    for (int d = 0; d < daysPerYear; ++d) {
        weekend[d] = (d + options.firstWeekday) % daysPerWeek >= saturday;
        const double t = d;
        const double season =
            1.0 + options.seasonalAmplitude *
                      portableCos(fullTurn * (((t + midpoint) - options.mostDrawDay) /
                                              static_cast<double>(daysPerYear)));
        factor[d] = holiday[d] ? 0.0 : season * (weekend[d] ? weekendFactor : weekdayFactor);
    }
    return factor;
}

}  // namespace

std::array<double, daysPerYear> stochasticDailyVolumePerPerson(const StochasticOptions& options) {
    std::array<bool, daysPerYear> weekend{};
    std::array<double, daysPerYear> volume = dayFactors(options, weekend);
    for (double& v : volume) {
        v = options.litresPerPersonDay * v;
    }
    return volume;
}

namespace {

// What every dwelling of one year shares: the days' factors and kinds, and
// the start tables of each category and kind of day.
struct YearPlan {
    std::array<bool, daysPerYear> weekend{};
    std::array<double, daysPerYear> factor{};
    double factorSum = 0.0;
    std::array<std::array<StartTable, 2>, drawCategoryCount> starts;
};

YearPlan yearPlan(const StochasticOptions& options) {
    YearPlan plan;
    plan.factor = dayFactors(options, plan.weekend);
    for (double f : plan.factor) {
        plan.factorSum += f;
    }
    for (int k = 0; k < drawCategoryCount; ++k) {
        plan.starts[k][0] = startTable(hourlyWeights(k, false));
        plan.starts[k][1] = startTable(hourlyWeights(k, true));
    }
    return plan;
}

void dwellingEvents(const StochasticOptions& options, const YearPlan& plan, std::size_t dwelling,
                    std::vector<StochasticEvent>& events) {
    events.clear();
    double meanVolume = options.dwellingOccupants[dwelling] * options.litresPerPersonDay;
    if (!(meanVolume > 0.0)) {
        return;
    }
    if (!(meanVolume <= largestStochasticDwellingVolume)) {
        meanVolume = largestStochasticDwellingVolume;  // refused by the hosts before
    }
    RandomStream random(options.seed, dwelling);
    std::array<double, drawCategoryCount> eventsPerUnitFactor{};
    for (int k = 0; k < drawCategoryCount; ++k) {
        const DrawCategoryDefinition& c = defaultDrawCategories[k];
        eventsPerUnitFactor[k] = (meanVolume * c.volumeShare) / (c.meanFlow * c.durationMinutes);
    }
    for (int d = 0; d < daysPerYear; ++d) {
        if (plan.factor[d] == 0.0) {
            continue;
        }
        const long dayStep = static_cast<long>(d) * stepsPerDay;
        for (int k = 0; k < drawCategoryCount; ++k) {
            const DrawCategoryDefinition& c = defaultDrawCategories[k];
            const int count = poisson(eventsPerUnitFactor[k] * plan.factor[d], random);
            for (int e = 0; e < count; ++e) {
                const int minute = startMinute(plan.starts[k][plan.weekend[d] ? 1 : 0], random.uniform());
                const double drawn = c.meanFlow + c.flowDeviation * random.normal();
                const double smallest = smallestFlowShare * c.meanFlow;
                events.push_back(
                    {dayStep + minute, drawn > smallest ? drawn : smallest, static_cast<DrawCategory>(k)});
            }
        }
    }

    // One factor per category brings the year's volume to its definition.
    std::array<double, drawCategoryCount> drawnVolume{};
    for (const StochasticEvent& event : events) {
        const int k = static_cast<int>(event.category);
        drawnVolume[k] += event.flow * defaultDrawCategories[k].durationMinutes;
    }
    std::array<double, drawCategoryCount> scale{};
    for (int k = 0; k < drawCategoryCount; ++k) {
        const double wanted = (meanVolume * defaultDrawCategories[k].volumeShare) * plan.factorSum;
        scale[k] = drawnVolume[k] > 0.0 ? wanted / drawnVolume[k] : 0.0;
    }
    for (StochasticEvent& event : events) {
        event.flow = event.flow * scale[static_cast<int>(event.category)];
    }
}

}  // namespace

std::string stochasticVolumeError(const StochasticOptions& options) {
    for (std::size_t dwelling = 0; dwelling < options.dwellingOccupants.size(); ++dwelling) {
        const double occupants = options.dwellingOccupants[dwelling];
        const double volume = occupants * options.litresPerPersonDay;
        if (volume > largestStochasticDwellingVolume) {
            const auto shortest = [](double x) {
                char text[32];
                return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
            };
            return "dwelling " + std::to_string(dwelling + 1) + " would draw " + shortest(occupants) +
                   " x " + shortest(options.litresPerPersonDay) + " = " + shortest(volume) +
                   " l a day, more than the " + std::to_string(static_cast<long>(largestStochasticDwellingVolume)) +
                   " l a day that the stochastic draw-off places as single tappings";
        }
    }
    return {};
}

std::vector<StochasticEvent> stochasticDwellingEvents(const StochasticOptions& options,
                                                      std::size_t dwelling) {
    std::vector<StochasticEvent> events;
    dwellingEvents(options, yearPlan(options), dwelling, events);
    return events;
}

DrawFlowSeries stochasticDrawFlow(const StochasticOptions& options) {
    DrawFlowSeries flow(static_cast<std::size_t>(stepsPerYear), 0.0);
    const YearPlan plan = yearPlan(options);
    std::vector<StochasticEvent> events;
    for (std::size_t dwelling = 0; dwelling < options.dwellingOccupants.size(); ++dwelling) {
        dwellingEvents(options, plan, dwelling, events);
        for (const StochasticEvent& event : events) {
            const double litresPerHour = event.flow * minutesPerHour;
            long step = event.firstStep;
            for (int m = 0; m < defaultDrawCategories[static_cast<int>(event.category)].durationMinutes; ++m) {
                if (step >= stepsPerYear) {
                    step -= stepsPerYear;
                }
                flow[static_cast<std::size_t>(step)] += litresPerHour;
                ++step;
            }
        }
    }
    return flow;
}

}  // namespace tervalo::loads
