// Four models stepped together in lanes against four lone models: every
// meter and every reading after every step must carry the same bits (a NaN
// counts as any NaN), over
// installations whose pumps, thermostats, draw-offs and tank zones go
// their own ways, and over parameters changed in one lane mid-run.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "model/Model.h"
#include "model/ModelLanes.h"
#include "model/ParameterTable.h"

namespace tervalo {
namespace {

// The bits of x, with every NaN as one pattern: a NaN's sign and payload
// follow the order in which the compiler puts an operation's operands,
// which may differ between the lone and the packed step; whether a value
// is a NaN, and every other bit, may not.
std::uint64_t bits(double x) { return x != x ? 0x7FF8000000000000u : std::bit_cast<std::uint64_t>(x); }

// Installations that take different ways through the step.
Parameters defaults() { return defaultParameters(); }

Parameters bigFieldSmallTanks() {
    Parameters p = defaultParameters();
    p.collectorArea = 140.0;  // the pump cycles and the return limit trips
    p.tankVolume1 = 0.08;
    p.tankVolume2 = 0.1;
    p.drawFlowFactor = 1.8;
    return p;
}

Parameters twoZoneHydronic() {
    Parameters p = defaultParameters();
    p.backupCoilHeightFraction1 = 0.3;  // two zones, with a thin lower zone in type 2
    p.backupCoilHeightFraction2 = 0.2;
    p.upperZoneVolumeFraction2 = 0.9999;  // widened
    p.backupCoilTransferCoefficient1 = 400.0;
    p.backupCoilTransferCoefficient2 = 300.0;
    p.hydronicBackupShare1 = 1.0;
    p.hydronicBackupShare2 = 0.5;
    p.backupSetpointTemperature1 = 65.0;
    p.solarCoilHeightFraction3 = 0.1;  // the coil within node 1
    return p;
}

Parameters coldAndThin() {
    Parameters p = defaultParameters();
    p.collectorArea = 8.0;
    p.primaryPipeLength = 60.0;
    p.collectorSpecificFlow = 60.0;  // flushes the primaries
    p.tapSetpointTemperature = 55.0;
    p.backupSetpointTemperature3 = 40.0;
    p.upperZoneVolumeFraction4 = 0.0;  // no zone split without a backup coil height
    return p;
}

// Parameters no installation has, which a lone model still steps through
// without a fault: a tank without volume, a zone share that is not a number,
// no collector, no dwellings of a type.
Parameters degenerate() {
    Parameters p = defaultParameters();
    p.tankVolume1 = 0.0;
    p.backupCoilHeightFraction2 = 0.4;
    p.upperZoneVolumeFraction2 = std::nan("");
    p.collectorArea = 0.0;
    p.dwellingCount3 = 0.0;
    p.solarCoilHeightFraction4 = 0.0;
    return p;
}

// Inputs of minute `step` of a made-up run for `lane`: a clear or clouded
// day, draw-offs in bursts, and a cold-water temperature that drifts.
ExternalInputs inputsOf(long step, std::mt19937_64& random, std::size_t lane) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double hour = static_cast<double>(step % 1440) / 60.0;
    const double sun = std::max(0.0, std::sin((hour - 6.0) / 12.0 * 3.141592653589793));
    const double cloud = unit(random) < 0.2 ? unit(random) : 1.0;
    ExternalInputs u{};
    u.irradianceTotal = (900.0 + 60.0 * static_cast<double>(lane)) * sun * cloud;
    u.irradianceDiffuse = u.irradianceTotal * (0.15 + 0.5 * (1.0 - cloud));
    u.incidenceAngle = 90.0 - 70.0 * sun + 10.0 * unit(random);
    u.outdoorTemperature = 5.0 + 15.0 * sun + static_cast<double>(lane);
    u.coldWaterTemperature = 10.0 + 0.001 * static_cast<double>(step % 5000);
    u.buildingDrawFlow = unit(random) < 0.3 ? 2000.0 * unit(random) : 0.0;
    return u;
}

// An hour of inputs that are not numbers, at noon of the second day, in lane 2.
ExternalInputs withNaNHour(ExternalInputs u, long step, std::size_t lane) {
    if (lane == 2 && step > 1440 + 720 && step <= 1440 + 780) {
        u.irradianceTotal = std::nan("");
        u.outdoorTemperature = std::nan("");
        u.buildingDrawFlow = std::nan("");
    }
    return u;
}

struct LanesCase {
    const char* name;
    std::array<Parameters (*)(), modelLaneCount> installations;
    long changeStep;  // the step before which lane 1's parameters change, 0 for none
    bool nanHour;     // lane 2 gets an hour of NaN inputs
};

void PrintTo(const LanesCase& c, std::ostream* os) { *os << c.name; }

class ModelLanesMatchLoneModels : public ::testing::TestWithParam<LanesCase> {};

TEST_P(ModelLanesMatchLoneModels, EveryMeterAndReadingAfterEveryStep) {
    const LanesCase& c = GetParam();
    constexpr long steps = 6 * 1440;
    std::array<Parameters, modelLaneCount> parameters;
    std::array<ModelInstance, modelLaneCount> lone;
    for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
        parameters[lane] = c.installations[lane]();
        lone[lane].parameters = parameters[lane];
        lone[lane].model.initialize();
    }
    ModelLanes lanes;
    lanes.initialize(parameters);
    SCOPED_TRACE(lanes.packed() ? "lanes packed" : "lanes as lone models (no AVX2)");
    std::mt19937_64 random(17);
    for (long step = 1; step <= steps; ++step) {
        if (step == c.changeStep) {
            Parameters changed = lanes.parameters(1);
            changed.collectorArea = 90.0;
            changed.tankVolume3 = 0.5;
            changed.primaryPipeDiameter = 0.03;
            lanes.setParameters(1, changed);
            lone[1].parameters = changed;
        }
        for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
            ExternalInputs u = inputsOf(step, random, lane);
            if (c.nanHour) {
                u = withNaNHour(u, step, lane);
            }
            lanes.inputs(lane) = u;
            lone[lane].inputs = u;
            lone[lane].model.step();
        }
        lanes.step();
        for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
            const ModelState& s = lone[lane].model.state();
            const MeterArray meters = lanes.meters(lane);
            for (std::size_t channel = 0; channel < meterCount; ++channel) {
                ASSERT_EQ(bits(meters[channel]), bits(s.energyMeters[channel]))
                    << "lane " << lane << ", step " << step << ", meter " << outputChannelTable[channel].name;
            }
            LanePlantReadings r;
            lanes.plantReadings(lane, r);
            ASSERT_EQ(bits(r.collectorOutletTemperature), bits(s.collector.outletTemperature()))
                << "lane " << lane << ", step " << step;
            ASSERT_EQ(bits(r.heldPumpCommand), bits(s.pumpControl.heldPumpCommand()))
                << "lane " << lane << ", step " << step;
            for (std::size_t type = 0; type < 4; ++type) {
                const DwellingUnit& d = s.dwellings[type];
                for (int node = 0; node < tankNodeCount; ++node) {
                    ASSERT_EQ(bits(r.tankNodeTemperatures[type][node]), bits(d.tankState().nodeTemperatures[node]))
                        << "lane " << lane << ", step " << step << ", type " << type + 1 << ", node " << node + 1;
                }
                ASSERT_EQ(bits(r.heldHotFractions[type]), bits(d.heldHotFraction()))
                    << "lane " << lane << ", step " << step << ", type " << type + 1;
                ASSERT_EQ(bits(r.tankHotOutletTemperatures[type]), bits(d.tankOutputs().hotOutletTemperature))
                    << "lane " << lane << ", step " << step << ", type " << type + 1;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Installations, ModelLanesMatchLoneModels,
    ::testing::Values(
        LanesCase{"four_different_installations", {defaults, bigFieldSmallTanks, twoZoneHydronic, coldAndThin}, 0, false},
        LanesCase{"four_alike", {defaults, defaults, defaults, defaults}, 0, false},
        LanesCase{"one_lane_changed_mid_run", {twoZoneHydronic, defaults, coldAndThin, bigFieldSmallTanks},
                  2 * 1440 + 700, false},
        LanesCase{"nan_inputs_in_one_lane", {defaults, bigFieldSmallTanks, twoZoneHydronic, coldAndThin}, 0, true},
        LanesCase{"degenerate_installations", {degenerate, defaults, degenerate, twoZoneHydronic}, 0, true}),
    [](const ::testing::TestParamInfo<LanesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tervalo
