#include "core/DegreeCosine.h"

#include <cmath>

namespace tervalo {

namespace {
constexpr double fullTurn = 360.0;
constexpr double halfTurn = 180.0;
constexpr double quarterTurn = 90.0;
constexpr double octant = 45.0;
constexpr double threeOctants = 135.0;
}  // namespace

double cosDegrees(double x) {
    if (isInfinite(x) || isNaN(x)) {
        return nonFiniteNaN;
    }
    // fmod is exact, and so are the shifts by 360, 180 and 90 below: every
    // reduction happens in degrees before the one rounding of the product.
    double r = std::fmod(x, fullTurn);
    double a = std::fabs(r);
    if (a > halfTurn) {
        r = r > 0.0 ? r - fullTurn : r + fullTurn;
        a = std::fabs(r);
    }
    if (a <= octant) {
        return std::cos(r * degreesToRadians);
    }
    if (a <= threeOctants) {
        if (r > 0.0) {
            return -std::sin((r - quarterTurn) * degreesToRadians);
        }
        return std::sin((r + quarterTurn) * degreesToRadians);
    }
    if (r > 0.0) {
        return -std::cos((r - halfTurn) * degreesToRadians);
    }
    return -std::cos((r + halfTurn) * degreesToRadians);
}

}  // namespace tervalo
