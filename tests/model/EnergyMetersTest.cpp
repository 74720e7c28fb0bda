// The meters' powers, their fixed summation order and their accumulation.
#include "model/EnergyMeters.h"
#include "support/Bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace tervalo {
namespace {

using tervalo::testing::bits;

TEST(EnergyMeters, OneStepAtAPowerAddsItsEnergy) {
    MeterArray powers{};
    constexpr std::size_t draw = Channel::tankDrawEnergy1;
    constexpr std::size_t solar = Channel::tankSolarEnergy1;
    constexpr std::size_t backup = Channel::tankBackupEnergy1;
    powers[draw] = 216000.0;  // 60 kW for 60 s is exactly 1 kWh
    powers[solar] = 3600.0;   // 1 kW for 60 s
    powers[backup] = -216000.0;
    MeterArray meters{};
    meters[backup] = 5.0;
    accumulateMeters(powers, meters);
    EXPECT_EQ(bits(meters[draw]), bits(1.0));
    EXPECT_EQ(bits(meters[solar]), bits(0.016666666666666666));
    EXPECT_EQ(bits(meters[backup]), bits(4.0));
}

TEST(EnergyMeters, AnHourAtOneKilowattPerSquareMetre) {
    MeterInputs inputs;
    inputs.irradianceTotal = 1000.0;
    MeterArray meters{};
    for (int step = 0; step < 60; ++step) {
        accumulateMeters(computeMeterPowers(inputs), meters);
    }
    // Sixty additions of 1/60 kWh/m2, each product rounded before the sum.
    EXPECT_EQ(bits(meters[Channel::irradiationPerArea]), bits(1.0000000000000013));
    EXPECT_NEAR(meters[Channel::irradiationPerArea], 1.0, 1e-12);
}

TEST(EnergyMeters, PipeLossSumsBranchesTypeByTypeThenThePrimaries) {
    MeterInputs inputs;
    inputs.dwellings[0].supplyBranchLossPower = 1e16;
    inputs.dwellings[0].returnBranchLossPower = 1.0;
    inputs.dwellings[1].supplyBranchLossPower = 1.0;
    inputs.dwellings[1].returnBranchLossPower = -1e16;
    inputs.dwellings[2].supplyBranchLossPower = 3.0;
    inputs.primaryReturnLossPower = 1e16;
    inputs.primarySupplyLossPower = -1e16;
    // Adding the primaries one by one to the branch sum would give 4.
    EXPECT_EQ(bits(computeMeterPowers(inputs)[Channel::pipeLossEnergy]), bits(3.0));
}

TEST(EnergyMeters, TotalsSumTheTypesLeftToRight) {
    // ((a + b) + c) + d = 3, whereas a + (b + (c + d)) = 4.
    const double a = 1e16, b = 1.0, c = -1e16, d = 3.0;
    MeterInputs inputs;
    const double values[dwellingTypeCount] = {a, b, c, d};
    for (std::size_t type = 0; type < dwellingTypeCount; ++type) {
        DwellingMeterQuantities& dwelling = inputs.dwellings[type];
        dwelling.drawHeatFlow = values[type];
        dwelling.solarCoilHeatFlow = values[type];
        dwelling.backupHeatFlow = values[type];
        dwelling.lossHeatFlow = values[type];
        dwelling.deliveredTapPower = values[type];
        dwelling.demandTapPower = values[type];
    }
    const MeterArray powers = computeMeterPowers(inputs);
    // The six building totals, tapDeliveredEnergyTotal to tankLossEnergyTotal.
    for (std::size_t channel = Channel::tapDeliveredEnergyTotal; channel <= Channel::tankLossEnergyTotal;
         ++channel) {
        EXPECT_EQ(bits(powers[channel]), bits(3.0)) << outputChannelTable[channel].name;
    }
    for (std::size_t type = 0; type < dwellingTypeCount; ++type) {
        for (TankMeter meter : {TankMeter::draw, TankMeter::solar, TankMeter::backup, TankMeter::loss}) {
            EXPECT_EQ(bits(powers[tankChannel(type, meter)]), bits(values[type]));
        }
        EXPECT_EQ(bits(powers[tapDeliveredChannel(type)]), bits(values[type]));
        EXPECT_EQ(bits(powers[tapDemandChannel(type)]), bits(values[type]));
    }
}

TEST(EnergyMeters, DwellingCountScalesEveryQuantity) {
    DwellingMeterQuantities one;
    one.drawHeatFlow = -1.5;
    one.solarCoilHeatFlow = 2.0;
    one.backupHeatFlow = 3.0;
    one.lossHeatFlow = -4.0;
    one.supplyBranchLossPower = 5.0;
    one.returnBranchLossPower = 6.0;
    one.deliveredTapPower = 7.0;
    one.demandTapPower = 8.0;
    const DwellingMeterQuantities ten = scaleByDwellingCount(one, 10.0);
    EXPECT_EQ(ten.drawHeatFlow, -15.0);
    EXPECT_EQ(ten.solarCoilHeatFlow, 20.0);
    EXPECT_EQ(ten.backupHeatFlow, 30.0);
    EXPECT_EQ(ten.lossHeatFlow, -40.0);
    EXPECT_EQ(ten.supplyBranchLossPower, 50.0);
    EXPECT_EQ(ten.returnBranchLossPower, 60.0);
    EXPECT_EQ(ten.deliveredTapPower, 70.0);
    EXPECT_EQ(ten.demandTapPower, 80.0);
    const DwellingMeterQuantities none = scaleByDwellingCount(one, 0.0);
    EXPECT_EQ(none.deliveredTapPower, 0.0);
}

TEST(EnergyMeters, PublishedInChannelOrder) {
    MeterArray meters{};
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        meters[channel] = static_cast<double>(channel) + 0.5;
    }
    ExternalOutputs outputs{};
    publishMeters(meters, outputs);
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        EXPECT_EQ(outputs.*outputChannelTable[channel].field, meters[channel]);
    }
    EXPECT_EQ(outputs.irradiationPerArea, 32.5);
    EXPECT_EQ(outputs.collectorEnergy, 16.5);
}

}  // namespace
}  // namespace tervalo
