// The common ground of the draw-off sources: a year of 60 s steps and the
// building's draw-off flow at each of them.
//
// Every source gives the flow of mixed water at the tap set-point drawn by the
// whole building, in l/h, one value per 60 s step from 00:00 on 1 January, and
// takes a litre of water as a kilogram. A step's volume is flow * 60 s / 3600.
#pragma once

#include <array>
#include <vector>

namespace tervalo::loads {

inline constexpr double stepSeconds = 60.0;                    // length of a step, s
inline constexpr int stepsPerDay = 1440;                       // 60 s steps in a day
inline constexpr int daysPerYear = 365;                        // length of the year, d
inline constexpr long stepsPerYear = 525600;                   // 60 s steps in the year
inline constexpr double secondsPerHour = 3600.0;               // s/h
inline constexpr double minutesPerHour = 60.0;                 // min/h
inline constexpr double hoursPerDay = 24.0;                    // h/d
inline constexpr double litresPerStepToLitresPerHour = 60.0;   // l in one 60 s step -> l/h
inline constexpr double joulesPerKilowattHour = 3.6e6;         // J/kWh
inline constexpr double tapWaterHeatCapacity = 4180.0;         // J/(kg K), that of the taps' demand meter
inline constexpr int dwellingTypeCount = 4;

using DwellingTypeValues = std::array<double, dwellingTypeCount>;

// The building's draw-off flow of mixed water at the tap set-point, l/h, one
// value per 60 s step.
using DrawFlowSeries = std::vector<double>;

// Litres drawn in one step at a flow of `flow` l/h.
inline double stepVolume(double flow) { return flow / litresPerStepToLitresPerHour; }

}  // namespace tervalo::loads
