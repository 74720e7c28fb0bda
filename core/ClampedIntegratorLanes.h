// Four clamped integrators in lanes, each lane what a ClampedIntegrator gives.
#pragma once

#include "core/ClampedIntegrator.h"
#include "core/Lanes.h"
#include "core/Step.h"

namespace tervalo {

// The lanes start together, so they share the first step's loading.
struct ClampedIntegratorLanes {
    Lanes state{};                                  // integrated temperature, degC
    bool loadInitialCondition = false;              // true until the end of the first step
    LaneMask previousResetSign{};                   // ResetSign of each lane's reset at the last update (resetZero, 0)

    [[gnu::always_inline]] static Lanes limit(Lanes x) {
        const Lanes lowerLimited = select(x <= splat(integratorLowerLimit), splat(integratorLowerLimit), x);
        return select(x >= splat(integratorUpperLimit), splat(integratorUpperLimit), lowerLimited);
    }

    [[gnu::always_inline]] void initialize() {
        loadInitialCondition = true;
        previousResetSign = splatMask(resetUndefined);
        state = splat(0.0);
    }

    [[gnu::always_inline]] Lanes output(Lanes initialCondition, Lanes reset) {
        if (loadInitialCondition) {
            state = limit(initialCondition);
        }
        const LaneMask risingEdge = (reset > splat(0.0)) & ((previousResetSign == splatMask(resetZero)) |
                                                           (previousResetSign == splatMask(resetNegative)));
        state = select(risingEdge, limit(initialCondition), state);
        state = limit(state);
        return state;
    }

    [[gnu::always_inline]] void update(Lanes rate, Lanes reset) {
        loadInitialCondition = false;
        state = limit(static_cast<double>(stepSeconds) * rate + state);
        LaneMask sign = select(reset == splat(0.0), splatMask(resetZero), splatMask(resetUndefined));
        sign = select(reset < splat(0.0), splatMask(resetNegative), sign);
        previousResetSign = select(reset > splat(0.0), splatMask(resetPositive), sign);
    }
};

}  // namespace tervalo
