#include "cli/Run.h"

#include <fstream>
#include <optional>
#include <vector>

#include "cli/Files.h"
#include "cli/Progress.h"
#include "cli/SummaryReport.h"
#include "core/Step.h"
#include "runner/BuildingDraw.h"
#include "runner/InputFile.h"
#include "runner/Observers.h"
#include "runner/ParameterSettings.h"
#include "runner/RunCase.h"
#include "runner/PlantTrace.h"
#include "report/RunReport.h"

#ifndef TERVALO_VERSION
#define TERVALO_VERSION "unknown"
#endif

namespace tervalo::cli {

using runner::ParameterSetting;
using runner::applySettings;
using runner::loadParameterFile;
using runner::openInputFile;
using runner::parseSetting;

namespace {

constexpr std::string_view standardInputName = "standard input";
constexpr std::string_view warningPrefix = "tervalo: warning: ";

// Warnings on standard error and the progress bar while the run lasts.
class ConsoleObserver : public runner::RunObserver {
public:
    explicit ConsoleObserver(Console& console) : console_(console) {}

    void start(long plannedSteps) override {
        progress_.emplace(console_.err, plannedSteps, console_.errIsTerminal);
    }
    void warn(const std::string& message) override {
        console_.err << warningPrefix << message << '\n';
    }
    void afterStep(long stepsDone, const MeterArray&) override { progress_->update(stepsDone); }
    void finish(long, const MeterArray&) override { progress_->finish(); }
    void abandon(long) override {
        if (progress_) {
            progress_->finish();
        }
    }

private:
    Console& console_;                    // where warnings and the bar go
    std::optional<ProgressBar> progress_;  // the bar of the run under way
};

}  // namespace

Site runSite(const RunOptions& options) {
    Site site = options.site;
    site.latitude = options.weather.latitude.value_or(site.latitude);
    site.longitude = options.weather.longitude.value_or(site.longitude);
    return site;
}

Status validateRunOptions(const RunOptions& options) {
    if (options.inputStepSeconds <= 0 || options.inputStepSeconds % stepSeconds != 0) {
        return Status::badInput("--input-step " + std::to_string(options.inputStepSeconds) +
                                ": must be a positive multiple of 60 seconds, the model step");
    }
    if (options.reportWeek < 0) {
        return Status::badInput("--report-week " + std::to_string(options.reportWeek) +
                                ": must be a week of the run, numbered from 1");
    }
    if (options.traceEvery <= 0) {
        return Status::badInput("--trace-every " + std::to_string(options.traceEvery) +
                                ": must be a positive number of steps");
    }
    if (options.every <= 0) {
        return Status::badInput("--every " + std::to_string(options.every) +
                                ": must be a positive number of steps");
    }
    if (options.steps < 0) {
        return Status::badInput("--steps " + std::to_string(options.steps) +
                                ": must not be negative");
    }
    if (Status status = runner::checkSite(runSite(options), "--"); !status.ok()) {
        return status;
    }
    return runner::validateDraw(options.building);
}

Status resolveParameters(const RunOptions& options, Parameters& parameters,
                         runner::ResolvedBuilding* building) {
    parameters = defaultParameters();
    std::vector<ParameterSetting> settings;
    std::vector<runner::NamedText> buildingLines;
    if (!options.parameterFile.empty()) {
        Status status = loadParameterFile(options.parameterFile, settings, runner::buildingLineNames,
                                          &buildingLines);
        if (!status.ok()) {
            return status;
        }
    }
    runner::ResolvedBuilding resolved;
    if (Status status = runner::resolveBuilding(options.building, buildingLines, resolved); !status.ok()) {
        return status;
    }
    if (building != nullptr) {
        *building = resolved;
    }
    if (resolved.described) {
        applySettings(settings, parameters);
        runner::applyBuilding(resolved.description, parameters);
        settings.clear();
    }
    for (const std::string& text : options.settings) {
        ParameterSetting setting;
        Status status = parseSetting(text, setting);
        if (!status.ok()) {
            return status;
        }
        settings.push_back(setting);
    }
    applySettings(settings, parameters);
    return Status::success();
}

runner::RunCase runCaseOf(const RunOptions& options, const Parameters& initial,
                          const runner::ResolvedBuilding& building) {
    runner::RunCase run;
    run.parameters = initial;
    run.building = options.building;
    run.resolvedBuilding = building;
    run.inputPath = options.inputPath;
    run.inputStepSeconds = options.inputStepSeconds;
    run.steps = options.steps;
    run.site = runSite(options);
    return run;
}

Status simulate(const RunOptions& options, const Parameters& initial, std::istream* input,
                const std::string& inputName, std::ostream* meterCsv, Console& console,
                RunSummary& summary, const runner::ResolvedBuilding& building,
                std::span<runner::RunObserver* const> extra, WeatherRun* weather) {
    std::optional<runner::MeterRowObserver> meterRows;
    if (meterCsv != nullptr) {
        meterRows.emplace(*meterCsv, options.every);
    }
    ConsoleObserver terminal(console);
    std::vector<runner::RunObserver*> observers;
    if (meterRows) {
        observers.push_back(&*meterRows);
    }
    observers.insert(observers.end(), extra.begin(), extra.end());
    observers.push_back(&terminal);
    Status status = runner::simulateCase(
        runCaseOf(options, initial, building),
        {.stream = input, .name = inputName, .weatherStream = weather != nullptr ? &*weather->stream : nullptr},
        observers, summary);
    if (status.ok() && summary.weather) {
        warnOfWeather(summary.weather->file, summary.weather->summary, console);
    }
    return status;
}

Status runCommand(const RunOptions& options, Console& console) {
    Status status = validateRunOptions(options);
    if (!status.ok()) {
        return status;
    }
    Parameters parameters{};
    runner::ResolvedBuilding building;
    status = resolveParameters(options, parameters, &building);
    if (!status.ok()) {
        return status;
    }

    std::ifstream inputFile;
    std::istream* input = nullptr;
    std::string inputName;
    if (options.inputPath == standardStreamName) {
        input = &console.in;
        inputName = standardInputName;
    } else if (!options.inputPath.empty()) {
        status = openInputFile(options.inputPath, inputFile);
        if (!status.ok()) {
            return status;
        }
        input = &inputFile;
        inputName = options.inputPath;
    }

    std::optional<WeatherRun> weather;
    if (!options.weather.path.empty()) {
        weather.emplace();
        status = openWeatherRun(options.weather, options.site.collectorTilt, options.site.collectorAzimuth,
                                options.steps, *weather);
        if (!status.ok()) {
            return status;
        }
    }

    // Every result goes to a temporary file first; none replaces its target
    // unless the whole run and every write succeeded.
    OutputSet outputs(console);
    std::ostream* meterCsv = outputs.add("--output", options.outputPath);
    std::ostream* json = outputs.add("--json", options.jsonPath);
    std::ostream* traceCsv = outputs.add("--trace", options.tracePath);
    std::ostream* page = outputs.add("--report", options.reportPath);
    if (!outputs.status().ok()) {
        return outputs.status();
    }

    std::optional<runner::PlantTraceObserver> trace;
    std::vector<runner::RunObserver*> extra;
    if (traceCsv != nullptr) {
        extra.push_back(&trace.emplace(*traceCsv, options.traceEvery));
    }
    report::RunReportObserver reportSeries;
    if (page != nullptr) {
        extra.push_back(&reportSeries);
    }

    RunSummary summary;
    status = simulate(options, parameters, input, inputName, meterCsv, console, summary, building,
                      extra, weather ? &*weather : nullptr);
    if (!status.ok()) {
        return status;
    }
    if (json != nullptr) {
        *json << runner::summaryJsonText(summary);
    }
    if (page != nullptr) {
        int week = 0;
        std::string why;
        if (!(status = report::chooseReportWeek(reportSeries, options.reportWeek, week, why)).ok()) {
            return status;
        }
        report::writeHtmlReport(report::buildRunReport(runCaseOf(options, parameters, building), summary,
                                                       reportSeries, week, why,
                                                       std::string("tervalo ") + TERVALO_VERSION),
                                *page);
    }
    if (!(status = outputs.commit()).ok()) {
        return status;
    }
    // Standard output carries a result written there, and nothing else.
    if (!outputs.writesStandardOutput()) {
        writeSummaryText(summary, console.out);
    }
    return Status::success();
}

}  // namespace tervalo::cli
