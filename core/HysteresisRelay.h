// Relay with hysteresis, shared by the pump control and the thermostats.
//
//   input >= switchOnValue   -> on   (tested first, whatever the mode)
//   input <= switchOffValue  -> off
//   otherwise, or NaN        -> mode kept
//
// The mode is changed when the relay is evaluated, and the new mode is the
// relay's output in the same step.
#pragma once

namespace tervalo {

struct HysteresisRelay {
    bool on = false;  // relay mode, kept from step to step

    // Evaluates the relay on `input` and returns 1.0 when it is on, else 0.0.
    double evaluate(double input, double switchOnValue, double switchOffValue);
};

}  // namespace tervalo
