// A stochastic draw-off year, after the method of U. Jordan and K. Vajen,
// "DHWcalc: program to generate domestic hot water profiles with statistical
// means for user defined conditions", Proc. ISES Solar World Congress,
// Orlando 2005, and their "Realistic domestic hot-water profiles in different
// time scales", IEA SHC Task 26 report, v2.0, Universität Marburg 2001.
//
// Draws are events of four categories. The defaults of the method for a mean
// of 200 l a day (Task 26 report, table of the 1-minute profiles):
//   category   mean flow  deviation  duration  share of the volume  events a day
//   short      1 l/min    2 l/min    1 min     14 %                 28
//   medium     6 l/min    2 l/min    1 min     36 %                 12
//   bath       14 l/min   2 l/min    10 min    10 %                 0.143 (once a week)
//   shower     8 l/min    2 l/min    5 min     40 %                 2
// For a dwelling of mean daily volume V the events of category k on day d
// number a Poisson variate of mean
//   lambda_kd = V share_k s(d) w(d) / (mean flow_k duration_k),
//   s(d) = 1 + A cos(2 pi ((d + 1/2) - d_max) / 365)      (season, A = 0.1)
//   w(d) = the weekday or weekend factor, which average 1 over the week,
//          0 on a holiday,
// and each starts at a minute drawn from the category's daily probability for
// that kind of day, runs its duration at a flow drawn from the normal
// distribution of its mean and deviation (cut off below at a tenth of the
// mean), and adds its flow to the steps it covers. So that the year holds the
// volume it is defined to hold, each dwelling's events of a category are then
// scaled by one factor to the year's volume sum_d V share_k s(d) w(d): a
// building of P people at 45 l draws 45 P s(d) w(d) l on day d in the mean and
// 45 P 365 l in a year without holidays, exactly up to the rounding.
//
// The hourly probabilities are this library's, in the manner of the method's
// defaults: a morning and an evening peak on weekdays, the morning later and
// broader at weekends, baths mostly in the evening.
//
// Each dwelling has its own stream of the seed (loads/Random.h), so the year
// is a function of the seed alone, the same on every platform bit for bit: its
// exponentials and cosines are those of loads/PortableMath.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "loads/DrawProfile.h"

namespace tervalo::loads {

enum class DrawCategory { shortDraw, mediumDraw, bath, shower };
inline constexpr int drawCategoryCount = 4;

struct DrawCategoryDefinition {
    double meanFlow;       // l/min
    double flowDeviation;  // standard deviation of the flow, l/min
    int durationMinutes;   // length of one event, min
    double volumeShare;    // share of the daily volume, 0..1
};

// The method's defaults, indexed by DrawCategory.
extern const std::array<DrawCategoryDefinition, drawCategoryCount> defaultDrawCategories;

// A stretch of holidays, on which a dwelling draws nothing.
struct HolidayPeriod {
    int firstDay = 0;  // day of the year from 0
    int days = 0;      // length, d
};

inline constexpr std::uint64_t defaultStochasticSeed = 0xD4A7CA1C5EEDULL;
inline constexpr double defaultSeasonalAmplitude = 0.1;  // +-10 % over the year
inline constexpr double defaultMostDrawDay = 45.0;       // day of the largest volume, that of the coldest mains

// The largest mean draw of one dwelling that the method places as single
// tappings, l/d: that of some two thousand people, a large hotel taken as
// one dwelling, some eight million tappings a year. Far beyond it the count
// outgrows what a year of them can hold (and once, summed in parts, never
// ended); a dwelling asked for more draws this much, and hosts refuse such
// a building first (stochasticVolumeError).
inline constexpr double largestStochasticDwellingVolume = 100000.0;

struct StochasticOptions {
    std::vector<double> dwellingOccupants = std::vector<double>(40, 2.5);  // people of each dwelling
    double litresPerPersonDay = 45.0;                // mean draw of one person, l/d
    double seasonalAmplitude = defaultSeasonalAmplitude;  // relative, 0..1
    double mostDrawDay = defaultMostDrawDay;         // d
    double weekendVolumeFactor = 1.0;                // volume of a weekend day over that of a weekday
    int firstWeekday = 0;                            // weekday of 1 January, 0 Monday .. 6 Sunday
    std::vector<HolidayPeriod> holidays;             // days without draws, for every dwelling
    std::uint64_t seed = defaultStochasticSeed;
};

// One draw of a dwelling.
struct StochasticEvent {
    long firstStep = 0;                             // step of its start within the year
    double flow = 0.0;                              // l/min, after the year's scaling
    DrawCategory category = DrawCategory::shortDraw;  // it lasts the category's duration
};

// Empty when every dwelling's mean draw (its occupants times
// litresPerPersonDay) is at most largestStochasticDwellingVolume, else what
// is wrong, naming the first dwelling that draws too much.
std::string stochasticVolumeError(const StochasticOptions& options);

// The year of 525,600 steps: the sum of the dwellings' events.
DrawFlowSeries stochasticDrawFlow(const StochasticOptions& options);

// The events of dwelling `dwelling` (an index into dwellingOccupants), in the
// order they are drawn: day by day, category by category.
std::vector<StochasticEvent> stochasticDwellingEvents(const StochasticOptions& options,
                                                      std::size_t dwelling);

// The expected volume of one person on each day of the year, l: the
// definition the generated year meets in sum.
std::array<double, daysPerYear> stochasticDailyVolumePerPerson(const StochasticOptions& options);

}  // namespace tervalo::loads
