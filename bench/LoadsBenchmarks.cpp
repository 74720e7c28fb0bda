// How much a draw-off year costs to generate, beside the model year of
// HostBenchmarks.cpp in the same run: the stochastic and the tapping year of
// the default building's 40 dwellings, and its scaled reference year.
#include <benchmark/benchmark.h>

#include "loads/Building.h"
#include "loads/ScaledReferenceDraw.h"
#include "loads/StochasticDraw.h"
#include "loads/TappingCycle.h"

namespace tervalo::loads {
namespace {

void StochasticDrawYearOf40Dwellings(benchmark::State& state) {
    StochasticOptions options;
    options.dwellingOccupants = occupantsByDwelling(BuildingDescription{});
    for (auto _ : state) {
        DrawFlowSeries flow = stochasticDrawFlow(options);
        benchmark::DoNotOptimize(flow.data());
    }
    state.SetItemsProcessed(state.iterations() * stepsPerYear);
}
BENCHMARK(StochasticDrawYearOf40Dwellings)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void TappingDrawYearOf40Dwellings(benchmark::State& state) {
    TappingOptions options;
    options.dwellings = 40;
    const double cold[] = {tappingStandardColdWater};
    for (auto _ : state) {
        DrawFlowSeries flow = tappingDrawFlow(options, cold);
        benchmark::DoNotOptimize(flow.data());
    }
    state.SetItemsProcessed(state.iterations() * stepsPerYear);
}
BENCHMARK(TappingDrawYearOf40Dwellings)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void ScaledReferenceDrawYear(benchmark::State& state) {
    for (auto _ : state) {
        DrawFlowSeries flow = scaledReferenceDrawFlow({});
        benchmark::DoNotOptimize(flow.data());
    }
    state.SetItemsProcessed(state.iterations() * stepsPerYear);
}
BENCHMARK(ScaledReferenceDrawYear)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
}  // namespace tervalo::loads
