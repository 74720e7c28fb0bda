// The four dwelling types: which parameter fields belong to each, and the
// arrays that hold one value per type.
#pragma once

#include <array>

#include "model/Tervalo.h"
#include "storage/StorageTank.h"

namespace tervalo {

inline constexpr int dwellingTypeCount = 4;

using DwellingTypeArray = std::array<double, dwellingTypeCount>;

// Which parameter fields belong to one dwelling type.
struct DwellingTypeFields {
    double Parameters::*dwellingCount;
    double Parameters::*tankVolume;
    double Parameters::*tankLossCoefficient;
    double Parameters::*solarCoilTransferCoefficient;
    double Parameters::*solarCoilHeightFraction;
    double Parameters::*backupCoilTransferCoefficient;
    double Parameters::*backupCoilHeightFraction;
    double Parameters::*upperZoneVolumeFraction;
    double Parameters::*backupSetpointTemperature;
    double Parameters::*hydronicBackupShare;
    std::array<double Parameters::*, tankNodeCount> electricBackupPower;
};

inline constexpr DwellingTypeFields dwellingTypeFields[dwellingTypeCount] = {
    {&Parameters::dwellingCount1, &Parameters::tankVolume1, &Parameters::tankLossCoefficient1,
     &Parameters::solarCoilTransferCoefficient1, &Parameters::solarCoilHeightFraction1,
     &Parameters::backupCoilTransferCoefficient1, &Parameters::backupCoilHeightFraction1,
     &Parameters::upperZoneVolumeFraction1, &Parameters::backupSetpointTemperature1,
     &Parameters::hydronicBackupShare1,
     {&Parameters::electricBackupPower1Node1, &Parameters::electricBackupPower1Node2,
      &Parameters::electricBackupPower1Node3, &Parameters::electricBackupPower1Node4}},
    {&Parameters::dwellingCount2, &Parameters::tankVolume2, &Parameters::tankLossCoefficient2,
     &Parameters::solarCoilTransferCoefficient2, &Parameters::solarCoilHeightFraction2,
     &Parameters::backupCoilTransferCoefficient2, &Parameters::backupCoilHeightFraction2,
     &Parameters::upperZoneVolumeFraction2, &Parameters::backupSetpointTemperature2,
     &Parameters::hydronicBackupShare2,
     {&Parameters::electricBackupPower2Node1, &Parameters::electricBackupPower2Node2,
      &Parameters::electricBackupPower2Node3, &Parameters::electricBackupPower2Node4}},
    {&Parameters::dwellingCount3, &Parameters::tankVolume3, &Parameters::tankLossCoefficient3,
     &Parameters::solarCoilTransferCoefficient3, &Parameters::solarCoilHeightFraction3,
     &Parameters::backupCoilTransferCoefficient3, &Parameters::backupCoilHeightFraction3,
     &Parameters::upperZoneVolumeFraction3, &Parameters::backupSetpointTemperature3,
     &Parameters::hydronicBackupShare3,
     {&Parameters::electricBackupPower3Node1, &Parameters::electricBackupPower3Node2,
      &Parameters::electricBackupPower3Node3, &Parameters::electricBackupPower3Node4}},
    {&Parameters::dwellingCount4, &Parameters::tankVolume4, &Parameters::tankLossCoefficient4,
     &Parameters::solarCoilTransferCoefficient4, &Parameters::solarCoilHeightFraction4,
     &Parameters::backupCoilTransferCoefficient4, &Parameters::backupCoilHeightFraction4,
     &Parameters::upperZoneVolumeFraction4, &Parameters::backupSetpointTemperature4,
     &Parameters::hydronicBackupShare4,
     {&Parameters::electricBackupPower4Node1, &Parameters::electricBackupPower4Node2,
      &Parameters::electricBackupPower4Node3, &Parameters::electricBackupPower4Node4}},
};

}  // namespace tervalo
