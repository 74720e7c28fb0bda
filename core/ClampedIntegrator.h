// Forward-Euler integrator over a fixed 60 s step with hard limits.
//
//   output:  state = limit(initialCondition) on the first step, and again on a
//            rising edge of reset (reset > 0 after a recorded sign of 0 or -1);
//            then state = limit(state)
//   update:  state = limit(60 * rate + state)
//   limit(x) = 120 if x >= 120, else -20 if x <= -20, else x (NaN passes)
//
// The step is the model step of core/Step.h, not the timeStep parameter.
#pragma once

#include <cstdint>

#include "core/Step.h"

namespace tervalo {

inline constexpr double integratorLowerLimit = -20.0;  // degC
inline constexpr double integratorUpperLimit = 120.0;  // degC

// The sign of the reset input as an update records it.
enum ResetSign : std::int8_t {
    resetNegative = -1,
    resetZero = 0,
    resetPositive = 1,
    resetUndefined = 2,  // after initialisation and after a NaN reset
};

struct ClampedIntegrator {
    double state = 0.0;                         // integrated temperature, degC, in [-20, 120] or NaN
    bool loadInitialCondition = false;          // true until the end of the first step
    std::int8_t previousResetSign = resetZero;  // ResetSign of the reset input at the last update

    // The upper test first; NaN satisfies neither test and passes unchanged.
    static double limit(double x);

    void initialize();
    double output(double initialCondition, double reset);
    void update(double rate, double reset);
};

// The collector temperature's variant: no initial-condition input, no reset,
// no limiting in the output phase.
struct UnloadedClampedIntegrator {
    double state = 0.0;  // integrated temperature, degC

    double output() const { return state; }
    void update(double rate);
};

}  // namespace tervalo
