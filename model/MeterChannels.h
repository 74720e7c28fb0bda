// The 33 meter channels: their order in the output record and in every
// meter array, their names, units and meanings. Code addresses a channel by
// name (Channel::collectorEnergy, tankChannel(type, TankMeter::solar)),
// never by its number.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "model/Tervalo.h"

namespace tervalo {

// The channels in record order.
struct Channel {
    enum : std::size_t {
        tankDrawEnergy1,
        tankSolarEnergy1,
        tankBackupEnergy1,
        tankLossEnergy1,
        tankDrawEnergy2,
        tankSolarEnergy2,
        tankBackupEnergy2,
        tankLossEnergy2,
        tankDrawEnergy3,
        tankSolarEnergy3,
        tankBackupEnergy3,
        tankLossEnergy3,
        tankDrawEnergy4,
        tankSolarEnergy4,
        tankBackupEnergy4,
        tankLossEnergy4,
        collectorEnergy,
        pipeLossEnergy,
        tapDeliveredEnergy1,
        tapDeliveredEnergy2,
        tapDeliveredEnergy3,
        tapDeliveredEnergy4,
        tapDemandEnergy1,
        tapDemandEnergy2,
        tapDemandEnergy3,
        tapDemandEnergy4,
        tapDeliveredEnergyTotal,
        tapDemandEnergyTotal,
        tankDrawEnergyTotal,
        tankSolarEnergyTotal,
        tankBackupEnergyTotal,
        tankLossEnergyTotal,
        irradiationPerArea,
        count  // number of channels
    };
};

inline constexpr std::size_t meterCount = Channel::count;

using MeterArray = std::array<double, meterCount>;

// The four meters of each dwelling type's tanks, in their order within the type.
enum class TankMeter : std::size_t {
    draw = 0,    // tankDrawEnergy: heat taken by the draw-off (negative)
    solar = 1,   // tankSolarEnergy: heat from the solar coils
    backup = 2,  // tankBackupEnergy: backup heat
    loss = 3,    // tankLossEnergy: heat lost to the surroundings (negative)
};
inline constexpr std::size_t tankMetersPerType = 4;

// The tank meter `meter` of the dwelling type with index `typeIndex` (0 for type 1).
constexpr std::size_t tankChannel(std::size_t typeIndex, TankMeter meter) {
    return Channel::tankDrawEnergy1 + typeIndex * tankMetersPerType + static_cast<std::size_t>(meter);
}

// The tank meter `meter` summed over all dwelling types.
constexpr std::size_t tankTotalChannel(TankMeter meter) {
    return Channel::tankDrawEnergyTotal + static_cast<std::size_t>(meter);
}

// The tap meters of the dwelling type with index `typeIndex` (0 for type 1).
constexpr std::size_t tapDeliveredChannel(std::size_t typeIndex) {
    return Channel::tapDeliveredEnergy1 + typeIndex;
}
constexpr std::size_t tapDemandChannel(std::size_t typeIndex) {
    return Channel::tapDemandEnergy1 + typeIndex;
}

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

namespace detail {
// Every channel name above stands where the table puts its field.
constexpr bool channelsFollowTheTable() {
    ExternalOutputs o{};
    for (std::size_t i = 0; i < meterCount; ++i) {
        o.*outputChannelTable[i].field = static_cast<double>(i);
    }
    return o.tankDrawEnergy1 == static_cast<double>(Channel::tankDrawEnergy1) &&
           o.tankSolarEnergy1 == static_cast<double>(Channel::tankSolarEnergy1) &&
           o.tankBackupEnergy1 == static_cast<double>(Channel::tankBackupEnergy1) &&
           o.tankLossEnergy1 == static_cast<double>(Channel::tankLossEnergy1) &&
           o.tankDrawEnergy2 == static_cast<double>(Channel::tankDrawEnergy2) &&
           o.tankSolarEnergy2 == static_cast<double>(Channel::tankSolarEnergy2) &&
           o.tankBackupEnergy2 == static_cast<double>(Channel::tankBackupEnergy2) &&
           o.tankLossEnergy2 == static_cast<double>(Channel::tankLossEnergy2) &&
           o.tankDrawEnergy3 == static_cast<double>(Channel::tankDrawEnergy3) &&
           o.tankSolarEnergy3 == static_cast<double>(Channel::tankSolarEnergy3) &&
           o.tankBackupEnergy3 == static_cast<double>(Channel::tankBackupEnergy3) &&
           o.tankLossEnergy3 == static_cast<double>(Channel::tankLossEnergy3) &&
           o.tankDrawEnergy4 == static_cast<double>(Channel::tankDrawEnergy4) &&
           o.tankSolarEnergy4 == static_cast<double>(Channel::tankSolarEnergy4) &&
           o.tankBackupEnergy4 == static_cast<double>(Channel::tankBackupEnergy4) &&
           o.tankLossEnergy4 == static_cast<double>(Channel::tankLossEnergy4) &&
           o.collectorEnergy == static_cast<double>(Channel::collectorEnergy) &&
           o.pipeLossEnergy == static_cast<double>(Channel::pipeLossEnergy) &&
           o.tapDeliveredEnergy1 == static_cast<double>(Channel::tapDeliveredEnergy1) &&
           o.tapDeliveredEnergy2 == static_cast<double>(Channel::tapDeliveredEnergy2) &&
           o.tapDeliveredEnergy3 == static_cast<double>(Channel::tapDeliveredEnergy3) &&
           o.tapDeliveredEnergy4 == static_cast<double>(Channel::tapDeliveredEnergy4) &&
           o.tapDemandEnergy1 == static_cast<double>(Channel::tapDemandEnergy1) &&
           o.tapDemandEnergy2 == static_cast<double>(Channel::tapDemandEnergy2) &&
           o.tapDemandEnergy3 == static_cast<double>(Channel::tapDemandEnergy3) &&
           o.tapDemandEnergy4 == static_cast<double>(Channel::tapDemandEnergy4) &&
           o.tapDeliveredEnergyTotal == static_cast<double>(Channel::tapDeliveredEnergyTotal) &&
           o.tapDemandEnergyTotal == static_cast<double>(Channel::tapDemandEnergyTotal) &&
           o.tankDrawEnergyTotal == static_cast<double>(Channel::tankDrawEnergyTotal) &&
           o.tankSolarEnergyTotal == static_cast<double>(Channel::tankSolarEnergyTotal) &&
           o.tankBackupEnergyTotal == static_cast<double>(Channel::tankBackupEnergyTotal) &&
           o.tankLossEnergyTotal == static_cast<double>(Channel::tankLossEnergyTotal) &&
           o.irradiationPerArea == static_cast<double>(Channel::irradiationPerArea);
}
}  // namespace detail
static_assert(detail::channelsFollowTheTable(), "Channel and outputChannelTable disagree");
static_assert(tankChannel(3, TankMeter::loss) == Channel::tankLossEnergy4);
static_assert(tankTotalChannel(TankMeter::loss) == Channel::tankLossEnergyTotal);
static_assert(tapDemandChannel(3) == Channel::tapDemandEnergy4);

}  // namespace tervalo
