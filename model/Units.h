// Conversions and factors shared by the components.
#pragma once

namespace tervalo {

inline constexpr double wattsToKilojoulesPerHour = 3.6;  // (kJ/h) per W
inline constexpr double secondsPerHour = 3600.0;         // s/h
inline constexpr double meanOfTwo = 2.0;                 // divisor of a two-value mean; 2 T_mean - T_in of a linear profile

}  // namespace tervalo
