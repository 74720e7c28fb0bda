// A cosine over a period, for the yearly and daily cycles of the weather and
// the loads.
#pragma once

#include <cmath>

#include "core/Units.h"

namespace tervalo {

// cos(2 pi (t - phase) / period): 1 at t = phase, -1 half a period later.
inline double cosineCycle(double t, double phase, double period) {
    return std::cos(fullTurnRadians * ((t - phase) / period));
}

}  // namespace tervalo
