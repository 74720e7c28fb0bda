// The one description of the 80 parameters: field, name, unit, default and
// meaning, in record order. The record's load-time defaults, the host's
// parameter names and its listing all come from here.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/Tervalo.h"

namespace tervalo {

struct ParameterInfo {
    double Parameters::*field;  // the field of the record
    std::string_view name;      // the field's name, as hosts spell it
    std::string_view unit;      // unit of the value, "-" when dimensionless
    double defaultValue;        // value held from the moment the library is loaded
    std::string_view meaning;   // what the parameter sets
};

inline constexpr std::size_t parameterCount = 80;

inline constexpr ParameterInfo parameterTable[parameterCount] = {
    {&Parameters::buildingDrawWeight, "buildingDrawWeight", "-", 3500.0, "divisor of the shares by which the building draw-off and the loop flow are split among the dwelling types"},
    {&Parameters::dwellingDrawWeight1, "dwellingDrawWeight1", "-", 35.0, "weight of one dwelling of type 1 in those splits"},
    {&Parameters::dwellingDrawWeight2, "dwellingDrawWeight2", "-", 70.0, "weight of one dwelling of type 2 in those splits"},
    {&Parameters::dwellingDrawWeight3, "dwellingDrawWeight3", "-", 105.0, "weight of one dwelling of type 3 in those splits"},
    {&Parameters::dwellingDrawWeight4, "dwellingDrawWeight4", "-", 140.0, "weight of one dwelling of type 4 in those splits"},
    {&Parameters::collectorHeatCapacity, "collectorHeatCapacity", "J/(m2 K)", 4500.0, "effective heat capacity of the collector field per m2"},
    {&Parameters::drawFlowFactor, "drawFlowFactor", "-", 0.875, "factor on the building draw-off before it is split"},
    {&Parameters::collectorSpecificFlow, "collectorSpecificFlow", "kg/(h m2)", 40.0, "loop flow per m2 of collector while the pump runs"},
    {&Parameters::branchPipeDiameter, "branchPipeDiameter", "m", 0.013, "inside diameter of the eight branch pipes"},
    {&Parameters::primaryPipeDiameter, "primaryPipeDiameter", "m", 0.036311832389534775, "inside diameter of the two primary pipes"},
    {&Parameters::branchPipeLength, "branchPipeLength", "m", 7.5, "length of each branch pipe"},
    {&Parameters::primaryPipeLength, "primaryPipeLength", "m", 20.0, "length of each primary pipe"},
    {&Parameters::dwellingCount1, "dwellingCount1", "-", 10.0, "number of dwellings of type 1; multiplies the type's powers in the meters"},
    {&Parameters::dwellingCount2, "dwellingCount2", "-", 10.0, "number of dwellings of type 2; multiplies the type's powers in the meters"},
    {&Parameters::dwellingCount3, "dwellingCount3", "-", 10.0, "number of dwellings of type 3; multiplies the type's powers in the meters"},
    {&Parameters::dwellingCount4, "dwellingCount4", "-", 10.0, "number of dwellings of type 4; multiplies the type's powers in the meters"},
    {&Parameters::electricBackupPower1Node1, "electricBackupPower1Node1", "W", 0.0, "electric backup power in node 1 (bottom) of the type-1 tank"},
    {&Parameters::electricBackupPower1Node2, "electricBackupPower1Node2", "W", 0.0, "electric backup power in node 2 of the type-1 tank"},
    {&Parameters::electricBackupPower1Node3, "electricBackupPower1Node3", "W", 1500.0, "electric backup power in node 3 of the type-1 tank"},
    {&Parameters::electricBackupPower1Node4, "electricBackupPower1Node4", "W", 0.0, "electric backup power in node 4 (top) of the type-1 tank"},
    {&Parameters::electricBackupPower2Node1, "electricBackupPower2Node1", "W", 0.0, "electric backup power in node 1 (bottom) of the type-2 tank"},
    {&Parameters::electricBackupPower2Node2, "electricBackupPower2Node2", "W", 0.0, "electric backup power in node 2 of the type-2 tank"},
    {&Parameters::electricBackupPower2Node3, "electricBackupPower2Node3", "W", 1500.0, "electric backup power in node 3 of the type-2 tank"},
    {&Parameters::electricBackupPower2Node4, "electricBackupPower2Node4", "W", 0.0, "electric backup power in node 4 (top) of the type-2 tank"},
    {&Parameters::electricBackupPower3Node1, "electricBackupPower3Node1", "W", 0.0, "electric backup power in node 1 (bottom) of the type-3 tank"},
    {&Parameters::electricBackupPower3Node2, "electricBackupPower3Node2", "W", 0.0, "electric backup power in node 2 of the type-3 tank"},
    {&Parameters::electricBackupPower3Node3, "electricBackupPower3Node3", "W", 2700.0, "electric backup power in node 3 of the type-3 tank"},
    {&Parameters::electricBackupPower3Node4, "electricBackupPower3Node4", "W", 0.0, "electric backup power in node 4 (top) of the type-3 tank"},
    {&Parameters::electricBackupPower4Node1, "electricBackupPower4Node1", "W", 0.0, "electric backup power in node 1 (bottom) of the type-4 tank"},
    {&Parameters::electricBackupPower4Node2, "electricBackupPower4Node2", "W", 0.0, "electric backup power in node 2 of the type-4 tank"},
    {&Parameters::electricBackupPower4Node3, "electricBackupPower4Node3", "W", 3500.0, "electric backup power in node 3 of the type-4 tank"},
    {&Parameters::electricBackupPower4Node4, "electricBackupPower4Node4", "W", 0.0, "electric backup power in node 4 (top) of the type-4 tank"},
    {&Parameters::tapSetpointTemperature, "tapSetpointTemperature", "degC", 50.0, "set temperature of every tap mixing valve"},
    {&Parameters::backupSetpointTemperature1, "backupSetpointTemperature1", "degC", 60.0, "thermostat set temperature of the type-1 tank; plus 10 K, the supply temperature of its backup coil"},
    {&Parameters::backupSetpointTemperature2, "backupSetpointTemperature2", "degC", 60.0, "thermostat set temperature of the type-2 tank; plus 10 K, the supply temperature of its backup coil"},
    {&Parameters::backupSetpointTemperature3, "backupSetpointTemperature3", "degC", 60.0, "thermostat set temperature of the type-3 tank; plus 10 K, the supply temperature of its backup coil"},
    {&Parameters::backupSetpointTemperature4, "backupSetpointTemperature4", "degC", 60.0, "thermostat set temperature of the type-4 tank; plus 10 K, the supply temperature of its backup coil"},
    {&Parameters::tankLossCoefficient1, "tankLossCoefficient1", "W/K", 1.57, "heat-loss coefficient of the type-1 tank"},
    {&Parameters::tankLossCoefficient2, "tankLossCoefficient2", "W/K", 1.57, "heat-loss coefficient of the type-2 tank"},
    {&Parameters::tankLossCoefficient3, "tankLossCoefficient3", "W/K", 2.03, "heat-loss coefficient of the type-3 tank"},
    {&Parameters::tankLossCoefficient4, "tankLossCoefficient4", "W/K", 2.56, "heat-loss coefficient of the type-4 tank"},
    {&Parameters::backupCoilTransferCoefficient1, "backupCoilTransferCoefficient1", "W/K", -1.0, "heat-transfer coefficient of the hydronic backup coil of the type-1 tank; -1 stands for no coil and is only valid while hydronicBackupShare1 is 0"},
    {&Parameters::backupCoilTransferCoefficient2, "backupCoilTransferCoefficient2", "W/K", -1.0, "heat-transfer coefficient of the hydronic backup coil of the type-2 tank; -1 stands for no coil and is only valid while hydronicBackupShare2 is 0"},
    {&Parameters::backupCoilTransferCoefficient3, "backupCoilTransferCoefficient3", "W/K", -1.0, "heat-transfer coefficient of the hydronic backup coil of the type-3 tank; -1 stands for no coil and is only valid while hydronicBackupShare3 is 0"},
    {&Parameters::backupCoilTransferCoefficient4, "backupCoilTransferCoefficient4", "W/K", -1.0, "heat-transfer coefficient of the hydronic backup coil of the type-4 tank; -1 stands for no coil and is only valid while hydronicBackupShare4 is 0"},
    {&Parameters::solarCoilTransferCoefficient1, "solarCoilTransferCoefficient1", "W/K", 350.0, "heat-transfer coefficient of the solar coil of the type-1 tank"},
    {&Parameters::solarCoilTransferCoefficient2, "solarCoilTransferCoefficient2", "W/K", 350.0, "heat-transfer coefficient of the solar coil of the type-2 tank"},
    {&Parameters::solarCoilTransferCoefficient3, "solarCoilTransferCoefficient3", "W/K", 525.0, "heat-transfer coefficient of the solar coil of the type-3 tank"},
    {&Parameters::solarCoilTransferCoefficient4, "solarCoilTransferCoefficient4", "W/K", 525.0, "heat-transfer coefficient of the solar coil of the type-4 tank"},
    {&Parameters::tankVolume1, "tankVolume1", "m3", 0.2, "water volume of one type-1 tank"},
    {&Parameters::tankVolume2, "tankVolume2", "m3", 0.2, "water volume of one type-2 tank"},
    {&Parameters::tankVolume3, "tankVolume3", "m3", 0.3, "water volume of one type-3 tank"},
    {&Parameters::tankVolume4, "tankVolume4", "m3", 0.39, "water volume of one type-4 tank"},
    {&Parameters::collectorLossCoefficient1, "collectorLossCoefficient1", "W/(m2 K)", 4.04, "first-order heat-loss coefficient of the collector"},
    {&Parameters::collectorLossCoefficient2, "collectorLossCoefficient2", "W/(m2 K2)", 0.0182, "second-order heat-loss coefficient of the collector"},
    {&Parameters::incidenceAngleCoefficient, "incidenceAngleCoefficient", "-", 0.15, "coefficient of the beam incidence-angle modifier"},
    {&Parameters::hydronicBackupShare1, "hydronicBackupShare1", "-", 0.0, "share of the type-1 backup that is hydronic (0 electric only, 1 hydronic only)"},
    {&Parameters::hydronicBackupShare2, "hydronicBackupShare2", "-", 0.0, "share of the type-2 backup that is hydronic (0 electric only, 1 hydronic only)"},
    {&Parameters::hydronicBackupShare3, "hydronicBackupShare3", "-", 0.0, "share of the type-3 backup that is hydronic (0 electric only, 1 hydronic only)"},
    {&Parameters::hydronicBackupShare4, "hydronicBackupShare4", "-", 0.0, "share of the type-4 backup that is hydronic (0 electric only, 1 hydronic only)"},
    {&Parameters::waterHeatCapacity, "waterHeatCapacity", "J/(kg K)", 4190.0, "specific heat of the tank water and of the backup coil's heating water"},
    {&Parameters::solarFluidHeatCapacity, "solarFluidHeatCapacity", "J/(kg K)", 3800.0, "specific heat of the solar fluid"},
    {&Parameters::timeStep, "timeStep", "s", 60.0, "length of a step as the pipes (flush flow) and the tanks (draw-off volume per step and node energy balance) see it"},
    {&Parameters::branchPipeInsulationThickness, "branchPipeInsulationThickness", "m", 0.013, "insulation thickness of the eight branch pipes"},
    {&Parameters::primaryPipeInsulationThickness, "primaryPipeInsulationThickness", "m", 0.036311832389534775, "insulation thickness of the two primary pipes"},
    {&Parameters::collectorOpticalEfficiency, "collectorOpticalEfficiency", "-", 0.793, "zero-loss efficiency of the collector"},
    {&Parameters::backupCoilHeightFraction1, "backupCoilHeightFraction1", "-", 0.0, "height of the backup coil of the type-1 tank as a fraction of the tank height; 0 means no backup coil"},
    {&Parameters::backupCoilHeightFraction2, "backupCoilHeightFraction2", "-", 0.0, "height of the backup coil of the type-2 tank as a fraction of the tank height; 0 means no backup coil"},
    {&Parameters::backupCoilHeightFraction3, "backupCoilHeightFraction3", "-", 0.0, "height of the backup coil of the type-3 tank as a fraction of the tank height; 0 means no backup coil"},
    {&Parameters::backupCoilHeightFraction4, "backupCoilHeightFraction4", "-", 0.0, "height of the backup coil of the type-4 tank as a fraction of the tank height; 0 means no backup coil"},
    {&Parameters::solarCoilHeightFraction1, "solarCoilHeightFraction1", "-", 0.5, "height of the solar coil of the type-1 tank as a fraction of the tank height"},
    {&Parameters::solarCoilHeightFraction2, "solarCoilHeightFraction2", "-", 0.5, "height of the solar coil of the type-2 tank as a fraction of the tank height"},
    {&Parameters::solarCoilHeightFraction3, "solarCoilHeightFraction3", "-", 0.547, "height of the solar coil of the type-3 tank as a fraction of the tank height"},
    {&Parameters::solarCoilHeightFraction4, "solarCoilHeightFraction4", "-", 0.551, "height of the solar coil of the type-4 tank as a fraction of the tank height"},
    {&Parameters::pipeInsulationConductivity, "pipeInsulationConductivity", "W/(m K)", 0.04, "thermal conductivity of the insulation of all ten pipes"},
    {&Parameters::upperZoneVolumeFraction1, "upperZoneVolumeFraction1", "-", 0.561, "share of the type-1 tank volume in nodes 3 and 4 when both coil height fractions are non-zero"},
    {&Parameters::upperZoneVolumeFraction2, "upperZoneVolumeFraction2", "-", 0.561, "share of the type-2 tank volume in nodes 3 and 4 when both coil height fractions are non-zero"},
    {&Parameters::upperZoneVolumeFraction3, "upperZoneVolumeFraction3", "-", 0.585, "share of the type-3 tank volume in nodes 3 and 4 when both coil height fractions are non-zero"},
    {&Parameters::upperZoneVolumeFraction4, "upperZoneVolumeFraction4", "-", 0.592, "share of the type-4 tank volume in nodes 3 and 4 when both coil height fractions are non-zero"},
    {&Parameters::collectorArea, "collectorArea", "m2", 46.6, "collector area of the field"},
};

// The record as it stands at load time: every field at its table default.
constexpr Parameters defaultParameters() {
    Parameters parameters{};
    for (const ParameterInfo& row : parameterTable) {
        parameters.*row.field = row.defaultValue;
    }
    return parameters;
}

// The table row of the parameter called `name`, or null.
const ParameterInfo* findParameter(std::string_view name);

}  // namespace tervalo
