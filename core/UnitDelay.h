// A value held for one step: the output phase reads what the previous
// update phase stored.
#pragma once

namespace tervalo {

struct UnitDelay {
    double held = 0.0;  // value stored by the previous update (or the initial value)

    constexpr double output() const { return held; }
    constexpr void update(double value) { held = value; }
};

}  // namespace tervalo
