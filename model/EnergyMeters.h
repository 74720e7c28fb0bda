// The 33 cumulative energy meters of the building and their channels.
//
// Each step forms one power per channel in kJ/h (channel 32 in kJ/(h m2))
// and adds the energy of one 60 s step at that power:
//   meter_i = (meterStepFactor * power_i) + meter_i,  meterStepFactor = 1/216000
// since P kJ/h over 60 s is P/60 kJ and 1 kWh is 3600 kJ.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "model/DrawSplit.h"
#include "model/Tervalo.h"
#include "model/Units.h"

namespace tervalo {

inline constexpr std::size_t meterCount = 33;
inline constexpr double meterStepFactor = 4.6296296296296296e-06;  // kWh per (kJ/h) over one step

using MeterArray = std::array<double, meterCount>;

struct OutputChannelInfo {
    double ExternalOutputs::*field;  // the field of the output record
    std::string_view name;           // the channel's name
    std::string_view unit;           // unit of the meter
    std::string_view meaning;        // what the meter counts
};

inline constexpr OutputChannelInfo outputChannelTable[meterCount] = {
    {&ExternalOutputs::tankDrawEnergy1, "tankDrawEnergy1", "kWh", "heat taken out of the type-1 tanks by the drawn water (negative)"},
    {&ExternalOutputs::tankSolarEnergy1, "tankSolarEnergy1", "kWh", "heat given to the type-1 tanks by their solar coils"},
    {&ExternalOutputs::tankBackupEnergy1, "tankBackupEnergy1", "kWh", "backup heat given to the type-1 tanks (coil and node-3 element)"},
    {&ExternalOutputs::tankLossEnergy1, "tankLossEnergy1", "kWh", "heat lost by the type-1 tanks to their surroundings (negative)"},
    {&ExternalOutputs::tankDrawEnergy2, "tankDrawEnergy2", "kWh", "heat taken out of the type-2 tanks by the drawn water (negative)"},
    {&ExternalOutputs::tankSolarEnergy2, "tankSolarEnergy2", "kWh", "heat given to the type-2 tanks by their solar coils"},
    {&ExternalOutputs::tankBackupEnergy2, "tankBackupEnergy2", "kWh", "backup heat given to the type-2 tanks (coil and node-3 element)"},
    {&ExternalOutputs::tankLossEnergy2, "tankLossEnergy2", "kWh", "heat lost by the type-2 tanks to their surroundings (negative)"},
    {&ExternalOutputs::tankDrawEnergy3, "tankDrawEnergy3", "kWh", "heat taken out of the type-3 tanks by the drawn water (negative)"},
    {&ExternalOutputs::tankSolarEnergy3, "tankSolarEnergy3", "kWh", "heat given to the type-3 tanks by their solar coils"},
    {&ExternalOutputs::tankBackupEnergy3, "tankBackupEnergy3", "kWh", "backup heat given to the type-3 tanks (coil and node-3 element)"},
    {&ExternalOutputs::tankLossEnergy3, "tankLossEnergy3", "kWh", "heat lost by the type-3 tanks to their surroundings (negative)"},
    {&ExternalOutputs::tankDrawEnergy4, "tankDrawEnergy4", "kWh", "heat taken out of the type-4 tanks by the drawn water (negative)"},
    {&ExternalOutputs::tankSolarEnergy4, "tankSolarEnergy4", "kWh", "heat given to the type-4 tanks by their solar coils"},
    {&ExternalOutputs::tankBackupEnergy4, "tankBackupEnergy4", "kWh", "backup heat given to the type-4 tanks (coil and node-3 element)"},
    {&ExternalOutputs::tankLossEnergy4, "tankLossEnergy4", "kWh", "heat lost by the type-4 tanks to their surroundings (negative)"},
    {&ExternalOutputs::collectorEnergy, "collectorEnergy", "kWh", "heat carried away from the collector field by the solar fluid"},
    {&ExternalOutputs::pipeLossEnergy, "pipeLossEnergy", "kWh", "heat lost by the whole distribution network"},
    {&ExternalOutputs::tapDeliveredEnergy1, "tapDeliveredEnergy1", "kWh", "heat delivered at the type-1 taps above cold water"},
    {&ExternalOutputs::tapDeliveredEnergy2, "tapDeliveredEnergy2", "kWh", "heat delivered at the type-2 taps above cold water"},
    {&ExternalOutputs::tapDeliveredEnergy3, "tapDeliveredEnergy3", "kWh", "heat delivered at the type-3 taps above cold water"},
    {&ExternalOutputs::tapDeliveredEnergy4, "tapDeliveredEnergy4", "kWh", "heat delivered at the type-4 taps above cold water"},
    {&ExternalOutputs::tapDemandEnergy1, "tapDemandEnergy1", "kWh", "heat to bring the type-1 draw from cold water to the tap set temperature"},
    {&ExternalOutputs::tapDemandEnergy2, "tapDemandEnergy2", "kWh", "heat to bring the type-2 draw from cold water to the tap set temperature"},
    {&ExternalOutputs::tapDemandEnergy3, "tapDemandEnergy3", "kWh", "heat to bring the type-3 draw from cold water to the tap set temperature"},
    {&ExternalOutputs::tapDemandEnergy4, "tapDemandEnergy4", "kWh", "heat to bring the type-4 draw from cold water to the tap set temperature"},
    {&ExternalOutputs::tapDeliveredEnergyTotal, "tapDeliveredEnergyTotal", "kWh", "heat delivered at all taps of the building"},
    {&ExternalOutputs::tapDemandEnergyTotal, "tapDemandEnergyTotal", "kWh", "heat demanded at all taps of the building"},
    {&ExternalOutputs::tankDrawEnergyTotal, "tankDrawEnergyTotal", "kWh", "heat taken out of all tanks by the draw-off (negative)"},
    {&ExternalOutputs::tankSolarEnergyTotal, "tankSolarEnergyTotal", "kWh", "solar heat given to all tanks"},
    {&ExternalOutputs::tankBackupEnergyTotal, "tankBackupEnergyTotal", "kWh", "backup heat given to all tanks"},
    {&ExternalOutputs::tankLossEnergyTotal, "tankLossEnergyTotal", "kWh", "heat lost by all tanks (negative)"},
    {&ExternalOutputs::irradiationPerArea, "irradiationPerArea", "kWh/m2", "global irradiation per square metre of collector plane"},
};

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
