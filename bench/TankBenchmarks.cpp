// The worst tank step over a sweep of thin zones, before and after the
// draw-off was bounded. One step is the four dwelling types' tank calls, all
// two-zone with the same upper zone share, from a tank at work, with a draw of
// 0.1 kg/s for 60 s (6 l, a shower at full flow) on top of a whole tank volume
// carried over, so that the draw-off runs to its bound, and both coils running. The
// "before" rows run the unbounded copy, stopped after beforeSubStepLimit
// sub-steps per call; a row that hit the limit says so and its time is only a
// lower bound (the step would have gone on for seconds, hours or for ever).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <limits>

#include "bench/UnboundedStorageTank.h"
#include "storage/StorageTank.h"

namespace tervalo::bench {
namespace {

constexpr long beforeSubStepLimit = 1L << 22;  // some 0.1 s per call
constexpr int tankCount = 4;

struct ThinZoneCase {
    const char* name;
    double upperZoneVolumeFraction;
};

constexpr ThinZoneCase thinZoneCases[] = {
    {"0.561", 0.561},
    {"1e-3", 1e-3},
    {"1e-6", 1e-6},
    {"1e-9", 1e-9},
    {"1e-11", 1e-11},
    {"1e-12", 1e-12},
    {"1e-18", 1e-18},
    {"4.9e-324", std::numeric_limits<double>::denorm_min()},
    {"1-1e-9", 1.0 - 1e-9},
    {"1-1e-12", 1.0 - 1e-12},
};
constexpr long thinZoneCaseCount = sizeof(thinZoneCases) / sizeof(thinZoneCases[0]);

// A type-1 tank with a backup coil at two thirds of its height.
TankConfig twoZoneTank(double upperZoneVolumeFraction) {
    return TankConfig{
        .volume = 0.2,
        .lossCoefficient = 1.57,
        .solarCoilTransferCoefficient = 350.0,
        .solarCoilHeightFraction = 0.5,
        .backupCoilTransferCoefficient = 350.0,
        .backupCoilHeightFraction = 0.66,
        .upperZoneVolumeFraction = upperZoneVolumeFraction,
        .waterHeatCapacity = 4190.0,
        .backupFluidHeatCapacity = 4190.0,
        .solarFluidHeatCapacity = 3800.0,
        .timeStep = 60.0,
    };
}

constexpr TankInputs worstInputs{
    .coldTemperature = 10.0,
    .drawFlow = 0.1,
    .solarInletTemperature = 60.0,
    .solarFlow = 0.05,
    .backupInletTemperature = 70.0,
    .backupFlow = 0.2,
    .surroundingTemperature = 20.0,
    .carriedDrawVolume = 0.2,
    .heaterPowers = {},
};

// A tank that has been heated: warm at the top, cold at the bottom.
TankState workingTank() {
    TankState state;
    resetStorageTank(state, {15.0, 30.0, 50.0, 60.0});
    return state;
}

void WorstTankStepAfter(benchmark::State& state) {
    const ThinZoneCase& c = thinZoneCases[state.range(0)];
    state.SetLabel(c.name);
    const TankConfig config = twoZoneTank(c.upperZoneVolumeFraction);
    int subSteps = 0;
    for (auto _ : state) {
        for (int tank = 0; tank < tankCount; ++tank) {
            TankState tankState = workingTank();
            const TankOutputs outputs = computeStorageTank(config, worstInputs, tankState);
            benchmark::DoNotOptimize(outputs);
            subSteps = tankState.drawOffSubSteps;
        }
    }
    state.counters["subStepsPerCall"] = subSteps;
}

void WorstTankStepBefore(benchmark::State& state) {
    const ThinZoneCase& c = thinZoneCases[state.range(0)];
    const TankConfig config = twoZoneTank(c.upperZoneVolumeFraction);
    UnboundedTankCall call;
    for (auto _ : state) {
        for (int tank = 0; tank < tankCount; ++tank) {
            TankState tankState = workingTank();
            call = computeUnboundedStorageTank(config, worstInputs, tankState, beforeSubStepLimit);
            benchmark::DoNotOptimize(call.outputs);
        }
    }
    state.SetLabel(call.limited ? std::string(c.name) + " (stopped at the limit: a lower bound)" : c.name);
    state.counters["subStepsPerCall"] = static_cast<double>(call.subSteps);
}

BENCHMARK(WorstTankStepBefore)->ArgName("zone")->DenseRange(0, thinZoneCaseCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorstTankStepAfter)->ArgName("zone")->DenseRange(0, thinZoneCaseCount - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tervalo::bench

BENCHMARK_MAIN();
