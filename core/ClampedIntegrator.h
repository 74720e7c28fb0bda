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

#include "core/Lanes.h"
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

// Four integrators in lanes, each lane what a ClampedIntegrator gives; the
// lanes start together, so they share the first step's loading.
struct ClampedIntegratorLanes {
    Lanes state = splat(0.0);                       // integrated temperature, degC
    bool loadInitialCondition = false;              // true until the end of the first step
    LaneMask previousResetSign = splatMask(resetZero);  // ResetSign of each lane's reset at the last update

    static Lanes limit(Lanes x) {
        const Lanes lowerLimited = select(x <= splat(integratorLowerLimit), splat(integratorLowerLimit), x);
        return select(x >= splat(integratorUpperLimit), splat(integratorUpperLimit), lowerLimited);
    }

    void initialize() {
        loadInitialCondition = true;
        previousResetSign = splatMask(resetUndefined);
        state = splat(0.0);
    }

    Lanes output(Lanes initialCondition, Lanes reset) {
        if (loadInitialCondition) {
            state = limit(initialCondition);
        }
        const LaneMask risingEdge = (reset > splat(0.0)) & ((previousResetSign == splatMask(resetZero)) |
                                                           (previousResetSign == splatMask(resetNegative)));
        state = select(risingEdge, limit(initialCondition), state);
        state = limit(state);
        return state;
    }

    void update(Lanes rate, Lanes reset) {
        loadInitialCondition = false;
        state = limit(static_cast<double>(stepSeconds) * rate + state);
        LaneMask sign = select(reset == splat(0.0), splatMask(resetZero), splatMask(resetUndefined));
        sign = select(reset < splat(0.0), splatMask(resetNegative), sign);
        previousResetSign = select(reset > splat(0.0), splatMask(resetPositive), sign);
    }
};

}  // namespace tervalo
