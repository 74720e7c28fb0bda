#include "core/ClampedIntegrator.h"

namespace tervalo {

double ClampedIntegrator::limit(double x) {
    if (x >= integratorUpperLimit) {
        return integratorUpperLimit;
    }
    if (x <= integratorLowerLimit) {
        return integratorLowerLimit;
    }
    return x;
}

void ClampedIntegrator::initialize() {
    loadInitialCondition = true;
    previousResetSign = resetUndefined;
    state = 0.0;
}

double ClampedIntegrator::output(double initialCondition, double reset) {
    if (loadInitialCondition) {
        state = limit(initialCondition);
    }
    const bool risingEdge =
        reset > 0.0 && (previousResetSign == resetZero || previousResetSign == resetNegative);
    if (risingEdge) {
        state = limit(initialCondition);
    }
    state = limit(state);
    return state;
}

void ClampedIntegrator::update(double rate, double reset) {
    loadInitialCondition = false;
    state = limit(stepSeconds * rate + state);
    if (reset > 0.0) {
        previousResetSign = resetPositive;
    } else if (reset < 0.0) {
        previousResetSign = resetNegative;
    } else if (reset == 0.0) {
        previousResetSign = resetZero;
    } else {
        previousResetSign = resetUndefined;
    }
}

void UnloadedClampedIntegrator::update(double rate) {
    state = ClampedIntegrator::limit(stepSeconds * rate + state);
}

}  // namespace tervalo
