// Cosine of an angle given in degrees.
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

#include "core/NonFinite.h"
#include "core/Units.h"

namespace tervalo {

// Cosine of x degrees; NaN for a NaN or infinite angle.
double cosDegrees(double x);

}  // namespace tervalo
