// Cosine of an angle given in degrees, and the non-finite helpers.
//
// cosDegrees reduces the angle in degrees, exactly, to within 45 degrees of
// the nearest multiple of 90 and converts only the small remainder to
// radians:  r = fmod(x, 360), folded into [-180, 180], then
//   |r| <= 45        cos(r * d2r)
//   45 < |r| <= 135  -sin((r - 90) * d2r)  for r > 0,  sin((r + 90) * d2r) otherwise
//   |r| > 135        -cos((r - 180) * d2r) for r > 0, -cos((r + 180) * d2r) otherwise
// so multiples of 90 give exactly 1, 0 or -1 and angles 360 apart give the
// same bits.
#pragma once

#include <bit>
#include <cstdint>

namespace tervalo {

inline constexpr double nonFiniteNaN = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000});
inline constexpr double nonFiniteInf = std::bit_cast<double>(std::uint64_t{0x7FF0000000000000});
inline constexpr double nonFiniteMinusInf = std::bit_cast<double>(std::uint64_t{0xFFF0000000000000});

// The double nearest to pi / 180.
inline constexpr double degreesToRadians = 0.017453292519943295;

// True when x equals +infinity or -infinity.
constexpr bool isInfinite(double x) { return x == nonFiniteInf || x == nonFiniteMinusInf; }

// True when x compares unordered with itself.
constexpr bool isNaN(double x) { return x != x; }

// Cosine of x degrees; NaN for a NaN or infinite angle.
double cosDegrees(double x);

}  // namespace tervalo
