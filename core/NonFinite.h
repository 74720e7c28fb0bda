// The non-finite doubles and the tests for them, written so that they keep
// working under any floating-point options.
#pragma once

#include <bit>
#include <cstdint>

namespace tervalo {

inline constexpr double nonFiniteNaN = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000});
inline constexpr double nonFiniteInf = std::bit_cast<double>(std::uint64_t{0x7FF0000000000000});
inline constexpr double nonFiniteMinusInf = std::bit_cast<double>(std::uint64_t{0xFFF0000000000000});

// True when x equals +infinity or -infinity.
constexpr bool isInfinite(double x) { return x == nonFiniteInf || x == nonFiniteMinusInf; }

// True when x compares unordered with itself.
constexpr bool isNaN(double x) { return x != x; }

}  // namespace tervalo
