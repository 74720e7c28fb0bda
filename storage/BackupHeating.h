// Backup heating of a dwelling tank and its thermostat.
//
//   element power of node j  = (u * P_j) * (1 - s)
//   backup coil flow         = ((s * 1000) / 3600) * u          [kg/s]
//   backup coil supply       = set temperature + 10             [degC]
//   thermostat on e = set - T_top:  on at e >= 3, off at e <= 0
//
// u is the thermostat command held from the previous step, s the hydronic share.
#pragma once

#include <array>

#include "core/HysteresisRelay.h"
#include "core/Units.h"
#include "storage/StorageTank.h"

namespace tervalo {

inline constexpr double thermostatSwitchOn = 3.0;    // K below the set temperature
inline constexpr double thermostatSwitchOff = 0.0;   // K below the set temperature
inline constexpr double backupSupplyOffset = 10.0;   // K above the set temperature
inline constexpr double backupCoilFullFlow = 1000.0;  // kg/h

struct BackupHeating {
    std::array<double, tankNodeCount> heaterPowers{};  // electric power into nodes 1 to 4, W
    double backupFlow = 0.0;                           // heating water through the backup coil, kg/s
    double backupInletTemperature = 0.0;               // heating water entering the coil, degC
};

void computeBackupHeating(double heldThermostatCommand, double hydronicShare,
                          const std::array<double, tankNodeCount>& elementPowers,
                          double setpointTemperature, BackupHeating& backup);

// Evaluates the thermostat on the tank's new top temperature; returns the
// command, 1.0 while the relay is on, else 0.0.
double evaluateThermostat(HysteresisRelay& thermostatRelay, double setpointTemperature,
                          double topTemperature);

}  // namespace tervalo
