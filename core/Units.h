// Conversions and factors shared by the components and the hosts.
#pragma once

#include <numbers>

namespace tervalo {

inline constexpr double wattsToKilojoulesPerHour = 3.6;      // (kJ/h) per W
inline constexpr double secondsPerHour = 3600.0;             // s/h
inline constexpr double kilojoulesPerKilowattHour = 3600.0;  // kJ/kWh
inline constexpr double meanOfTwo = 2.0;                     // divisor of a two-value mean; 2 T_mean - T_in of a linear profile

// 1/3600: litres per hour to kilograms per second, one litre counted as one kilogram.
inline constexpr double litresPerHourToKilogramsPerSecond = 0.0002777777777777778;

// The double nearest to pi / 180.
inline constexpr double degreesToRadians = 0.017453292519943295;
inline constexpr double fullTurnRadians = 2.0 * std::numbers::pi;  // rad

// The clock and the calendar year of the series that hosts feed the model.
inline constexpr double minutesPerHour = 60.0;  // min/h
inline constexpr double hoursPerDay = 24.0;     // h/d
inline constexpr double daysPerYear = 365.0;    // d, the year the reference series and the sun's series assume
inline constexpr int minutesPerDay = 1440;      // min/d

}  // namespace tervalo
