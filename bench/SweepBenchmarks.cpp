// How a sweep scales with its workers: the same sweep of whole reference
// years (60 collector areas, the reference year computed once, every row
// written to a CSV stream that discards it) on 1, 2, 4, 8 and all cores,
// each worker stepping four variants together on its lanes (lanes:1) or
// each variant alone on a lone model (lanes:0, the sweep before the lanes,
// every result the same bits). 60 variants are
// 15 batches of four: one round of 15 workers, and 1.9 rounds of 8, whose
// last round leaves one idle: 8 workers reach 15 / 16 = 0.94 at best.
//
// Reported per worker count: variants per second of wall-clock time, the
// same as annual runs an hour (every variant is one whole year), the
// speedup over one worker measured in the same run, the scaling
// efficiency, speedup / workers, and the processor time per variant. Run
// the one-worker case first (the benchmarks run in the order given) so that
// the others have their reference; filter with --benchmark_filter=SweepScaling.
// Each case with more than one worker runs three times and reports its
// fastest run: on a machine shared with other work that is the run least
// disturbed (the one-worker case, long and on one core, runs once).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <ostream>
#include <streambuf>
#include <thread>

#include "runner/SweepRun.h"
#include "runner/SweepTable.h"

namespace tervalo::runner {
namespace {

constexpr const char* sweepAxis = "collectorArea=21:80:1";  // 60 variants

class DiscardingBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

constexpr int bestOfRuns = 3;  // runs of each case with more than one worker; the fastest counts
double oneWorkerRate[2] = {0.0, 0.0};  // variants per second of the one-worker case, without and with lanes

void SweepScaling(benchmark::State& state) {
    const unsigned workers = static_cast<unsigned>(state.range(0));
    const bool lanes = state.range(1) != 0;
    SweepPlan plan;
    const std::string axes[] = {sweepAxis};
    if (!SweepPlan::fromAxes(axes, plan).ok()) {
        state.SkipWithError("bad plan");
        return;
    }
    const RunCase base;  // the reference year, whole
    SweepSettings settings;
    settings.jobs = workers;
    settings.lanes = lanes;
    DiscardingBuffer discard;
    std::ostream nowhere(&discard);
    // On a machine that others share, the fastest of a few runs is the one
    // least disturbed; one worker, the longest run, is disturbed least.
    const int runs = workers == 1 ? 1 : bestOfRuns;
    double rate = 0.0;
    double cpuPerVariant = 0.0;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            SweepCsvWriter table(nowhere, plan);
            const std::clock_t cpuStart = std::clock();
            const auto start = std::chrono::steady_clock::now();
            const SweepOutcome outcome = runSweep(
                plan, base, settings,
                {.start = [&](long) { table.writeHeader(); },
                 .row = [&](const VariantResult& result) {
                     table.writeRow(result);
                     return Status::success();
                 }});
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
            if (!outcome.status.ok()) {
                state.SkipWithError(outcome.status.message.c_str());
                return;
            }
            const double variants = static_cast<double>(outcome.variantsDone);
            if (variants / seconds > rate) {
                rate = variants / seconds;
                cpuPerVariant = cpuSeconds / variants;
            }
        }
    }
    if (workers == 1) {
        oneWorkerRate[lanes] = rate;
    }
    state.counters["variants_per_s"] = rate;
    state.counters["annual_runs_per_hour"] = rate * 3600.0;
    // Processor time of all threads per variant: it stays flat as workers are
    // added unless they contend for the caches; a wall-clock speedup below
    // the worker count with a flat figure here means the cores were busy
    // with other work.
    state.counters["cpu_s_per_variant"] = cpuPerVariant;
    if (oneWorkerRate[lanes] > 0.0) {
        state.counters["speedup"] = rate / oneWorkerRate[lanes];
        state.counters["efficiency"] = rate / oneWorkerRate[lanes] / workers;
    }
}

void workerCounts(benchmark::internal::Benchmark* benchmark) {
    const long cores = static_cast<long>(workerCount(0));
    for (const long lanes : {1L, 0L}) {
        for (const long workers : {1L, 2L, 4L, 8L}) {
            if (workers < cores) {
                benchmark->Args({workers, lanes});
            }
        }
        benchmark->Args({cores, lanes});
    }
}

BENCHMARK(SweepScaling)
    ->ArgNames({"workers", "lanes"})
    ->Apply(workerCounts)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tervalo::runner
