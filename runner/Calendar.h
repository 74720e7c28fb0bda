// The calendar that the step count implies: steps of core/Step.h from 00:00 on
// 1 January of a 365-day year, the months of their usual lengths, and the
// next year starting again in January. A weather file brings its own
// calendar (MonthCalendar): its months as its records give them, a leap
// February of 29 days, a file that starts in another month, repeated past
// its end.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "core/Step.h"

namespace tervalo::runner::calendar {

inline constexpr long stepsPerHour = 3600 / stepSeconds;
inline constexpr long stepsPerDay = 24 * stepsPerHour;
inline constexpr int monthsPerYear = 12;
inline constexpr std::array<int, monthsPerYear> daysInMonth = {31, 28, 31, 30, 31, 30,
                                                               31, 31, 30, 31, 30, 31};
inline constexpr std::array<std::string_view, monthsPerYear> monthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr long stepsPerYear = 365 * stepsPerDay;

// A month counted from the start of the run: 0 is the first January, 12 the
// January of the second year.
struct CalendarMonth {
    long index = 0;      // months since the start of the run
    int year = 1;        // 1 for the first year
    int month = 0;       // 0 January to 11 December
    long firstStep = 0;  // steps before the month begins
    long lastStep = 0;   // steps done when it ends
};

constexpr CalendarMonth calendarMonth(long index) {
    CalendarMonth m;
    m.index = index;
    m.year = static_cast<int>(index / monthsPerYear) + 1;
    m.month = static_cast<int>(index % monthsPerYear);
    long first = (m.year - 1) * stepsPerYear;
    for (int month = 0; month < m.month; ++month) {
        first += daysInMonth[month] * stepsPerDay;
    }
    m.firstStep = first;
    m.lastStep = first + daysInMonth[m.month] * stepsPerDay;
    return m;
}

// The months of a run, one cycle of them repeating: by default the 365-day
// year above, or the months of a weather file.
class MonthCalendar {
public:
    MonthCalendar() = default;

    // One cycle from `monthSteps`: the month (0 January to 11 December) and
    // the step count of each month in order, the first starting at step 0.
    struct Length {
        int month = 0;    // 0 January to 11 December
        long steps = 0;   // steps of the month within the cycle, above 0
    };
    explicit MonthCalendar(const std::vector<Length>& monthSteps);

    // The month `index` counted from the start of the run; `year` counts the cycles from 1.
    CalendarMonth month(long index) const;

private:
    std::vector<CalendarMonth> cycle_;  // one cycle of months; empty: the 365-day year
    long cycleSteps_ = 0;               // steps of a cycle
};

inline MonthCalendar::MonthCalendar(const std::vector<Length>& monthSteps) {
    long first = 0;
    for (const Length& length : monthSteps) {
        CalendarMonth m;
        m.index = static_cast<long>(cycle_.size());
        m.month = length.month;
        m.firstStep = first;
        m.lastStep = first + length.steps;
        first = m.lastStep;
        cycle_.push_back(m);
    }
    cycleSteps_ = first;
}

inline CalendarMonth MonthCalendar::month(long index) const {
    if (cycle_.empty()) {
        return calendarMonth(index);
    }
    const long cycles = static_cast<long>(cycle_.size());
    CalendarMonth m = cycle_[static_cast<std::size_t>(index % cycles)];
    const long repeat = index / cycles;
    m.index = index;
    m.year = static_cast<int>(repeat) + 1;
    m.firstStep += repeat * cycleSteps_;
    m.lastStep += repeat * cycleSteps_;
    return m;
}

}  // namespace tervalo::runner::calendar
