// Thermostatic mixing valve between a dwelling's tank and its taps.
//
//   f = (T_set - T_c) / (T_h - T_c), at least 0,  when m >= 0 and T_set <= T_h
//   f = 1                                        otherwise (and for NaN tests)
//   T_mix = (1 - f) T_c + f T_h for m > 0, else T_set
//   delivered = m * 4180 * (T_mix - T_c) * 3.6,  demand = m * 4180 * (T_set - T_c) * 3.6
//
// When hot, cold and set temperatures are all equal the quotient is 0/0; the
// valve then takes all of the draw from the tank (f = 1), which gives the
// same mixed temperature and powers as any other fraction.
#pragma once

namespace tervalo {

inline constexpr double tapWaterHeatCapacity = 4180.0;  // J/(kg K), the valve's own value

struct TapMixingValveOutputs {
    double hotFraction = 0.0;        // share of the draw taken from the tank, >= 0, no upper limit
    double deliveredTapPower = 0.0;  // power of the mixed water above cold water, kJ/h
    double demandTapPower = 0.0;     // power of water at the set temperature above cold water, kJ/h
};

void computeTapMixingValve(double hotTemperature, double coldTemperature, double drawFlow,
                           TapMixingValveOutputs& outputs, double setpointTemperature);

// The temperature at the tap, T_mix above, from the valve's hot fraction; the
// valve computes its powers from it, and a host reads it back from the held
// fraction without stepping anything.
double mixedTapTemperature(double hotFraction, double hotTemperature, double coldTemperature,
                           double drawFlow, double setpointTemperature);

}  // namespace tervalo
