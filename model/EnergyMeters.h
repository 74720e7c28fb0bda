// The 33 cumulative energy meters of the building.
//
// Each step forms one power per channel in kJ/h (irradiationPerArea in kJ/(h m2))
// and adds the energy of one 60 s step at that power:
//   meter_i = (meterStepFactor * power_i) + meter_i,  meterStepFactor = 1/216000
// since P kJ/h over 60 s is P/60 kJ and 1 kWh is 3600 kJ.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/Step.h"
#include "core/Units.h"
#include "model/DwellingTypes.h"
#include "model/MeterChannels.h"
#include "model/Tervalo.h"

namespace tervalo {

// kWh per (kJ/h) over one step: the step over the seconds of an hour and the
// kJ of a kWh, one correctly rounded quotient, 1/216000 to the last bit.
inline constexpr double meterStepFactor =
    static_cast<double>(stepSeconds) / (secondsPerHour * kilojoulesPerKilowattHour);
static_assert(std::bit_cast<std::uint64_t>(meterStepFactor) ==
                  std::bit_cast<std::uint64_t>(4.6296296296296296e-06),
              "one step at 1 kJ/h is 1/216000 kWh");

// The per-dwelling quantities of one type that the meters need, in kJ/h.
struct DwellingMeterQuantities {
    double drawHeatFlow = 0.0;            // tank draw-off heat flow
    double solarCoilHeatFlow = 0.0;       // tank solar coil heat flow
    double backupHeatFlow = 0.0;          // tank backup heat flow (coil and node-3 element)
    double lossHeatFlow = 0.0;            // tank loss heat flow
    double supplyBranchLossPower = 0.0;   // heat loss of the supply branch pipe
    double returnBranchLossPower = 0.0;   // heat loss of the return branch pipe
    double deliveredTapPower = 0.0;       // tap power delivered above cold water
    double demandTapPower = 0.0;          // tap power demanded above cold water
};

// Everything the meters read in one step, per dwelling already multiplied by
// the dwelling counts.
struct MeterInputs {
    std::array<DwellingMeterQuantities, dwellingTypeCount> dwellings{};  // products N_k * quantity
    double collectorPower = 0.0;           // heat carried off the collector, kJ/h
    double primarySupplyLossPower = 0.0;   // heat loss of the primary supply pipe, kJ/h
    double primaryReturnLossPower = 0.0;   // heat loss of the primary return pipe, kJ/h
    double irradianceTotal = 0.0;          // total irradiance in the collector plane, W/m2
};

// Multiplies one type's per-dwelling quantities by its dwelling count.
DwellingMeterQuantities scaleByDwellingCount(const DwellingMeterQuantities& perDwelling,
                                             double dwellingCount);

// The 33 powers of the step, the sums in their fixed order.
MeterArray computeMeterPowers(const MeterInputs& inputs);

// Adds one step of every power to its meter, channel 0 first.
void accumulateMeters(const MeterArray& powers, MeterArray& meters);

// Copies the meters into the output record, in channel order.
void publishMeters(const MeterArray& meters, ExternalOutputs& outputs);

}  // namespace tervalo
