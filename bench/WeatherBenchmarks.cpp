// How fast the weather goes: the full solar position algorithm against the
// fast path at every 60 s step, side by side; then a year of 60 s weather
// from the Chicago EPW (the site stage once, a Perez plane on it, and both
// from reading the file on). One thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "weather/MinuteWeather.h"
#include "weather/SpaFast.h"

namespace tervalo::weather {
namespace {

const std::string chicagoEpw =
    std::string(TERVALO_BENCH_DATA_DIR) + "/USA_IL_Chicago-OHare.Intl.AP.725300_TMY3.epw";
constexpr double stepDays = 60.0 / 86400.0;

SpaObserver chicago() {
    SpaObserver o;
    o.latitude = 41.98;
    o.longitude = -87.92;
    o.elevation = 201.0;
    o.pressure = 991.9;
    o.temperature = 10.0;
    return o;
}

void SunFullPerStep(benchmark::State& state) {
    const SpaObserver observer = chicago();
    double jd = julianDay(2021, 1, 1, 0.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(solarPosition(jd, observer));
        jd += stepDays;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SunFullPerStep);

void SunFastPerStep(benchmark::State& state) {
    SunTrack track(chicago());
    double jd = julianDay(2021, 1, 1, 0.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(track.at(jd));
        jd += stepDays;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SunFastPerStep);

// The series' form: the unit vector only, the elevation only where refraction needs it.
void SunFastDirectionPerStep(benchmark::State& state) {
    SunTrack track(chicago());
    double jd = julianDay(2021, 1, 1, 0.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(track.direction(jd));
        jd += stepDays;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SunFastDirectionPerStep);

const WeatherData& chicagoData() {
    static const WeatherData data = [] {
        WeatherData d;
        if (!readWeatherFile(chicagoEpw, d).ok) {
            std::abort();
        }
        return d;
    }();
    return data;
}

void ChicagoYearSiteSeries(benchmark::State& state) {
    const WeatherData& data = chicagoData();
    SiteSeries series;
    for (auto _ : state) {
        computeSiteSeries(data, SiteOptions{}, series);
        benchmark::DoNotOptimize(series.globalHorizontal.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(series.steps));
}
BENCHMARK(ChicagoYearSiteSeries)->Unit(benchmark::kMillisecond);

void ChicagoYearPerezPlane(benchmark::State& state) {
    SiteSeries series;
    computeSiteSeries(chicagoData(), SiteOptions{}, series);
    PlaneOptions options;
    options.tilt = 40.0;
    PlaneSeries plane;
    for (auto _ : state) {
        computePlaneSeries(series, options, plane);
        benchmark::DoNotOptimize(plane.irradianceTotal.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(series.steps));
}
BENCHMARK(ChicagoYearPerezPlane)->Unit(benchmark::kMillisecond);

void ChicagoYearFromTheFile(benchmark::State& state) {
    PlaneOptions options;
    options.tilt = 40.0;
    std::size_t steps = 0;
    for (auto _ : state) {
        WeatherData data;
        readWeatherFile(chicagoEpw, data);
        SiteSeries series;
        computeSiteSeries(data, SiteOptions{}, series);
        PlaneSeries plane;
        computePlaneSeries(series, options, plane);
        benchmark::DoNotOptimize(plane.irradianceTotal.data());
        steps = series.steps;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(steps));
}
BENCHMARK(ChicagoYearFromTheFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tervalo::weather

BENCHMARK_MAIN();
