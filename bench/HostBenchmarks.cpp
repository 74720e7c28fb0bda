// How fast a year goes: the model alone on inputs computed beforehand, four
// models in lanes, sweep variants of the same year as a sweep's worker runs
// them (four side by side) and one after another on a lone model, the
// reference-year inputs alone, and the whole "tervalo run" of the reference
// year in this process, its meter file and summary written to streams that
// discard them. One thread.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <sstream>
#include <streambuf>
#include <vector>

#include "cli/Run.h"
#include "cli/SummaryReport.h"
#include "model/Model.h"
#include "model/ModelLanes.h"
#include "runner/ReferenceYear.h"
#include "runner/SweepRun.h"
#include "runner/Text.h"

namespace tervalo::cli {
namespace {

using runner::ReferenceYear;
using runner::writeReferenceCsv;

constexpr long yearSteps = ReferenceYear::stepCount;

// A stream buffer that accepts everything and keeps nothing.
class DiscardingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

const std::vector<ExternalInputs>& referenceInputs() {
    static const std::vector<ExternalInputs> inputs = [] {
        const ReferenceYear year;
        std::vector<ExternalInputs> all(static_cast<std::size_t>(yearSteps));
        for (long step = 0; step < yearSteps; ++step) {
            all[static_cast<std::size_t>(step)] = year.inputsAt(step);
        }
        return all;
    }();
    return inputs;
}

void ModelStepsOfTheReferenceYear(benchmark::State& state) {
    const std::vector<ExternalInputs>& inputs = referenceInputs();
    auto instance = std::make_unique<ModelInstance>();
    for (auto _ : state) {
        instance->model.initialize();
        for (const ExternalInputs& stepInputs : inputs) {
            instance->inputs = stepInputs;
            instance->model.step();
        }
        benchmark::DoNotOptimize(instance->model.state().energyMeters);
    }
    state.SetItemsProcessed(state.iterations() * yearSteps);
}
BENCHMARK(ModelStepsOfTheReferenceYear)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Four models of the reference year stepped together in lanes (model/ModelLanes.h),
// each with its own collector area, timed per model-year: beside
// ModelStepsOfTheReferenceYear, what a model-year costs when four go together.
void ModelLanesStepsOfTheReferenceYear(benchmark::State& state) {
    const std::vector<ExternalInputs>& inputs = referenceInputs();
    auto lanes = std::make_unique<ModelLanes>();
    std::array<Parameters, modelLaneCount> parameters;
    for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
        parameters[lane] = defaultParameters();
        parameters[lane].collectorArea = 30.0 + 10.0 * static_cast<double>(lane);
    }
    for (auto _ : state) {
        lanes->initialize(parameters);
        for (const ExternalInputs& stepInputs : inputs) {
            for (std::size_t lane = 0; lane < modelLaneCount; ++lane) {
                lanes->inputs(lane) = stepInputs;
            }
            lanes->step();
        }
        benchmark::DoNotOptimize(lanes->meters(0));
    }
    // Each iteration is four model-years; the time shown is per model-year.
    state.SetItemsProcessed(state.iterations() * yearSteps * static_cast<long>(modelLaneCount));
    state.counters["per_model_year_ms"] = benchmark::Counter(
        static_cast<double>(state.iterations() * static_cast<long>(modelLaneCount)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ModelLanesStepsOfTheReferenceYear)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Four variants of a sweep (collector areas of 30 to 60 m2), the reference
// year whole, over the year computed once and shared, their summaries, plant
// figures and months filled: with `lanes` 1 as a sweep's worker runs them,
// side by side on one ModelLanes (runner::runSweepVariants), with 0 one
// after another on a lone model (runner::runSweepVariant). Run in that
// order, the lanes' case reports its speedup over the lone one; beside
// ModelStepsOfTheReferenceYear, ms_per_variant less the model's time is what
// a variant costs beyond its steps.
double aloneSecondsPerVariant = 0.0;  // of the lanes-0 case, once run

void SweepVariantOfTheReferenceYear(benchmark::State& state) {
    using runner::RunCase;
    using runner::SweepPlan;
    const bool throughLanes = state.range(0) == 1;
    const std::string axes[] = {"collectorArea=30:60:10"};
    SweepPlan plan;
    const RunCase base;
    runner::SharedInputs inputs;
    if (!SweepPlan::fromAxes(axes, plan).ok() || !inputs.load(base, nullptr).ok()) {
        state.SkipWithError("bad plan");
        return;
    }
    constexpr std::size_t variants = modelLaneCount;
    const std::array<long, variants> numbers = {1, 2, 3, 4};
    std::array<runner::VariantResult, variants> results;
    std::array<runner::Status, variants> statuses;
    ModelLanes lanes;
    runner::Simulation simulation(base.parameters);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (throughLanes) {
            runner::runSweepVariants(plan, base, inputs, nullptr, lanes, numbers, results, statuses);
        } else {
            for (std::size_t i = 0; i < variants; ++i) {
                statuses[i] = runSweepVariant(plan, base, inputs, nullptr, simulation, numbers[i], results[i]);
            }
        }
        for (const runner::Status& status : statuses) {
            if (!status.ok()) {
                state.SkipWithError(status.message.c_str());
            }
        }
        benchmark::DoNotOptimize(results[0].summary.totals);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double secondsPerVariant = seconds / (static_cast<double>(state.iterations()) * variants);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(variants) * yearSteps);
    state.counters["ms_per_variant"] = secondsPerVariant * 1e3;
    if (!throughLanes) {
        aloneSecondsPerVariant = secondsPerVariant;
    } else if (aloneSecondsPerVariant > 0.0) {
        state.counters["speedup_over_alone"] = aloneSecondsPerVariant / secondsPerVariant;
    }
}
BENCHMARK(SweepVariantOfTheReferenceYear)
    ->ArgName("lanes")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void ReferenceYearInputs(benchmark::State& state) {
    for (auto _ : state) {
        const ReferenceYear year;
        double sum = 0.0;
        for (long step = 0; step < yearSteps; ++step) {
            sum += year.inputsAt(step).irradianceTotal;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * yearSteps);
}
BENCHMARK(ReferenceYearInputs)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void HostRunOfTheReferenceYear(benchmark::State& state) {
    DiscardingBuffer discard;
    std::ostream nowhere(&discard);
    std::istringstream noInput;
    // Argument 1 draws the progress bar, as on a terminal, into the discarding stream.
    Console console{noInput, nowhere, nowhere, state.range(0) == 1};
    const RunOptions options;  // hourly meter rows, the default site
    for (auto _ : state) {
        RunSummary summary;
        const Status status =
            simulate(options, defaultParameters(), nullptr, "", &nowhere, console, summary);
        writeSummaryText(summary, nowhere);
        if (!status.ok()) {
            state.SkipWithError(status.message.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * yearSteps);
}
BENCHMARK(HostRunOfTheReferenceYear)
    ->ArgName("progress")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The same run with a draw-off source put over the reference weather: the
// profile generated once, then replacing the draw-off step by step.
void HostRunWithADrawOffSource(benchmark::State& state, const char* draw) {
    DiscardingBuffer discard;
    std::ostream nowhere(&discard);
    std::istringstream noInput;
    Console console{noInput, nowhere, nowhere, false};
    RunOptions options;
    options.building.draw = draw;
    for (auto _ : state) {
        RunSummary summary;
        const Status status =
            simulate(options, defaultParameters(), nullptr, "", &nowhere, console, summary);
        if (!status.ok()) {
            state.SkipWithError(status.message.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * yearSteps);
}
BENCHMARK_CAPTURE(HostRunWithADrawOffSource, reference, "reference")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(HostRunWithADrawOffSource, stochastic, "stochastic")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void HostRunOfTheWrittenYear(benchmark::State& state) {
    // The same year read back from its input file, held in memory.
    std::ostringstream written;
    writeReferenceCsv(ReferenceYear(), yearSteps, written);
    const std::string file = written.str();
    DiscardingBuffer discard;
    std::ostream nowhere(&discard);
    std::istringstream noInput;
    Console console{noInput, nowhere, nowhere, false};
    RunOptions options;
    options.inputPath = "year.csv";
    for (auto _ : state) {
        std::istringstream input(file);
        RunSummary summary;
        const Status status =
            simulate(options, defaultParameters(), &input, "year.csv", &nowhere, console, summary);
        if (!status.ok()) {
            state.SkipWithError(status.message.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * yearSteps);
}
BENCHMARK(HostRunOfTheWrittenYear)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A year of Chicago from its hourly EPW file, as "tervalo run --weather"
// does it: the file read, the sun and the Perez sky at every 60 s step, the
// model run; beside HostRunOfTheReferenceYear, in the same process.
void HostRunOfAWeatherFile(benchmark::State& state) {
    DiscardingBuffer discard;
    std::ostream nowhere(&discard);
    std::istringstream noInput;
    Console console{noInput, nowhere, nowhere, false};
    RunOptions options;
    options.weather.path = TERVALO_BENCH_DATA_DIR "/USA_IL_Chicago-OHare.Intl.AP.725300_TMY3.epw";
    options.site.collectorTilt = 40.0;
    for (auto _ : state) {
        WeatherRun weather;
        Status status = openWeatherRun(options.weather, options.site.collectorTilt, options.site.collectorAzimuth,
                                       0, weather);
        RunSummary summary;
        if (status.ok()) {
            status = simulate(options, defaultParameters(), nullptr, "", &nowhere, console, summary, {}, {},
                              &weather);
        }
        writeSummaryText(summary, nowhere);
        if (!status.ok()) {
            state.SkipWithError(status.message.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * yearSteps);
}
BENCHMARK(HostRunOfAWeatherFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace tervalo::cli

BENCHMARK_MAIN();
