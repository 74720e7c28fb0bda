// The plant as a person inspecting it would read it after a step: the
// temperatures, flows and switch states that the meters do not show, and the
// heat each part stores. Read from the model's state without stepping it.
//
// Stored heat is counted above 0 degC:
//   tank     rho c_w sum(V_i T_i)       rho 1000 kg/m3, c_w the tank water's specific heat
//   pipe     C_contents T_mean          C_contents = c_fluid pi d^2 / 4 L 1000
//   collector C_collector A T_c
#pragma once

#include <array>

#include "model/DwellingTypes.h"
#include "runner/Simulation.h"
#include "storage/StorageTank.h"

namespace tervalo::runner {

inline constexpr double joulesPerKilowattHour = 3.6e6;  // J/kWh

struct DwellingSample {
    std::array<double, tankNodeCount> nodeTemperatures{};  // tank nodes 1 (bottom) to 4 (top), degC
    double tapTemperature = 0.0;      // delivered at the tap; the set temperature when nothing is drawn, degC
    double tapDrawFlow = 0.0;         // water drawn at the taps of one dwelling, kg/s
    double thermostatOn = 0.0;        // thermostat command decided in the step, 0 or 1
    double tankStoredHeat = 0.0;      // heat held by one tank, kWh
    double branchStoredHeat = 0.0;    // heat held by one dwelling's supply and return branch, kWh
};

struct PlantSample {
    double collectorTemperature = 0.0;        // lumped collector temperature, degC
    double collectorOutletTemperature = 0.0;  // outlet the next step starts from, degC
    double loopFlow = 0.0;                    // solar fluid through the primary return pipe in the step, kg/s
    double pumpCommand = 0.0;                 // pump command decided in the step, 0 or 1
    double collectorStoredHeat = 0.0;         // heat held by the collector field, kWh
    double primaryStoredHeat = 0.0;           // heat held by the two primary pipes, kWh
    double tapSetpointTemperature = 0.0;      // what every tap asks for, degC
    std::array<DwellingSample, dwellingTypeCount> dwellings{};  // dwelling types 1 to 4, one dwelling each
};

// The temperatures, flows and switch states alone, the stored heats left at
// 0: what an observer that reads them after every step needs, without the
// pipes' and tanks' configuration work (two logarithms and some twenty
// divisions a step) that the stored heats take.
PlantSample samplePlantStates(const PlantView& plant);

// Writes the heat each part stores into `sample`, read from the model's
// state; its other fields are left as they are.
void addStoredHeats(const PlantView& plant, PlantSample& sample);

// All of the sample: samplePlantStates() and addStoredHeats().
PlantSample samplePlant(const PlantView& plant);

}  // namespace tervalo::runner
