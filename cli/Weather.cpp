#include "cli/Weather.h"

#include "cli/Files.h"
#include "cli/Run.h"

namespace tervalo::cli {

namespace {

constexpr std::string_view warningPrefix = "tervalo: warning: ";

}  // namespace

Status loadWeather(const WeatherOptions& options, double tilt, double azimuth, Console& console,
                   runner::PreparedWeather& prepared) {
    weather::SiteOptions site;
    weather::PlaneOptions plane;
    Status status = resolveWeatherOptions(options, tilt, azimuth, site, plane);
    if (!status.ok()) {
        return status;
    }
    status = runner::prepareWeather(options.path, site, plane, prepared);
    if (!status.ok()) {
        return status;
    }
    warnOfWeather(options.path, prepared.summary, console);
    return Status::success();
}

void warnOfWeather(const std::string& path, const weather::WeatherSummary& summary, Console& console) {
    for (const std::string& warning : summary.warnings) {
        console.err << warningPrefix << path << ": " << warning << '\n';
    }
}

Status openWeatherRun(const WeatherOptions& options, double tilt, double azimuth, long steps, WeatherRun& run) {
    Status status = resolveWeatherOptions(options, tilt, azimuth, run.site, run.plane);
    if (!status.ok()) {
        return status;
    }
    status = runner::readWeather(options.path, run.data);
    if (!status.ok()) {
        return status;
    }
    const long fileSteps = static_cast<long>(run.data.records.size()) * (weather::stepsPerHour / run.data.recordsPerHour);
    run.stream.emplace(run.data, run.site, run.plane, run.drawOff, steps != 0 ? steps : fileSteps);
    return run.stream->start();
}

Status weatherCommand(const WeatherCommandOptions& options, Console& console) {
    runner::PreparedWeather prepared;
    Status status = loadWeather(options.weather, options.tilt, options.azimuth, console, prepared);
    if (!status.ok()) {
        return status;
    }
    OutputSet outputs(console);
    std::ostream* csv = outputs.addRequired("--output", options.outputPath);
    if (!outputs.status().ok()) {
        return outputs.status();
    }
    const ReferenceDrawOff drawOff;
    runner::writeWeatherCsv(prepared.site, prepared.plane, drawOff, prepared.startSeconds, options.detail, *csv);
    return outputs.commit();
}

}  // namespace tervalo::cli
