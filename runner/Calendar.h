// The calendar that the step count implies: steps of core/Step.h from 00:00 on
// 1 January of a 365-day year, the months of their usual lengths, and the
// next year starting again in January.
#pragma once

#include <array>
#include <string_view>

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

}  // namespace tervalo::runner::calendar
