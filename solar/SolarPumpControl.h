// Differential control of the solar loop's pump.
//
//   differential relay on d = T_collector_out - T_return:  on at d >= 8, off at d <= 2
//   return-limit relay on e = 95 - T_return:               on at e >= 2, off at e <= -2
//   command  = (T_collector_out <= 130 ? 1 : 0) * differential * returnLimit
//   loopFlow = ((specificFlow * area) / 3600) * (command held from the previous step)
#pragma once

#include "core/HysteresisRelay.h"
#include "core/UnitDelay.h"
#include "core/Units.h"

namespace tervalo {

inline constexpr double differentialSwitchOn = 8.0;        // K
inline constexpr double differentialSwitchOff = 2.0;       // K
inline constexpr double returnLimitReference = 95.0;       // degC
inline constexpr double returnLimitSwitchOn = 2.0;         // K below the reference
inline constexpr double returnLimitSwitchOff = -2.0;       // K below the reference
inline constexpr double collectorTemperatureLimit = 130.0;  // degC

struct SolarPumpControlOutputs {
    double pumpCommand = 0.0;  // this step's command, 0 or 1
    double loopFlow = 0.0;     // loop mass flow from the previous step's command, kg/s
};

class SolarPumpControl {
public:
    void initialize();

    // Evaluates both relays (changing their modes) once per step.
    SolarPumpControlOutputs evaluate(double collectorOutletTemperature,
                                     double loopReturnTemperature, double collectorSpecificFlow,
                                     double collectorArea);

    // Holds this step's command for the next step.
    void update(double pumpCommand);

    const HysteresisRelay& differentialRelay() const { return differentialRelay_; }
    const HysteresisRelay& returnLimitRelay() const { return returnLimitRelay_; }
    double heldPumpCommand() const { return pumpCommand_.output(); }

private:
    HysteresisRelay differentialRelay_;  // collector-to-return difference relay
    HysteresisRelay returnLimitRelay_;   // return temperature relay
    UnitDelay pumpCommand_;              // command of the previous step, 0 or 1
};

}  // namespace tervalo
