#include "cli/Sweep.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "cli/Files.h"
#include "cli/Weather.h"
#include "report/SweepReport.h"
#include "runner/InputFile.h"
#include "runner/ParameterSettings.h"
#include "runner/SweepRun.h"
#include "runner/SweepTable.h"
#include "runner/Text.h"

#ifndef TERVALO_VERSION
#define TERVALO_VERSION "unknown"
#endif

namespace tervalo::cli {

namespace {

using runner::RunCase;
using runner::Shard;
using runner::SweepPlan;
using runner::VariantResult;

constexpr std::string_view warningPrefix = "tervalo: warning: ";
constexpr std::size_t warningsShown = 10;  // distinct warnings told before the rest are only counted
constexpr std::chrono::milliseconds redrawInterval{250};

// Variants done, variants per second and the time left, on a terminal.
class VariantProgress {
public:
    VariantProgress(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}

    void start(long total) {
        total_ = total;
        start_ = lastDraw_ = Clock::now();
        draw(0, true);
    }

    void update(long done) { draw(done, false); }

    void finish() {
        if (drawn_) {
            out_ << "\r\x1b[K" << std::flush;  // carriage return, erase the line
            drawn_ = false;
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int barWidth = 30;

    void draw(long done, bool force) {
        if (!enabled_) {
            return;
        }
        const Clock::time_point now = Clock::now();
        if (!force && now - lastDraw_ < redrawInterval) {
            return;
        }
        lastDraw_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
        const double share = total_ > 0 ? static_cast<double>(done) / static_cast<double>(total_) : 1.0;
        std::string bar(static_cast<std::size_t>(share * barWidth), '#');
        bar.resize(barWidth, '.');
        char line[200];
        if (rate > 0.0) {
            const double left = static_cast<double>(total_ - done) / rate;
            std::snprintf(line, sizeof line, "\r[%s] %3.0f%%  %ld/%ld variants  %.2f variants/s  %.0f s left ",
                          bar.c_str(), share * 100.0, done, total_, rate, left);
        } else {
            std::snprintf(line, sizeof line, "\r[%s] %3.0f%%  %ld/%ld variants ", bar.c_str(),
                          share * 100.0, done, total_);
        }
        out_ << line << std::flush;
        drawn_ = true;
    }

    std::ostream& out_;
    bool enabled_;
    long total_ = 0;
    bool drawn_ = false;
    Clock::time_point start_;
    Clock::time_point lastDraw_;
};

// Each distinct warning once, for the first variant that has it; past a
// few, the rest are counted.
class WarningReporter {
public:
    explicit WarningReporter(std::ostream& err) : err_(err) {}

    void report(const SweepPlan& plan, const VariantResult& result) {
        for (const std::string& message : result.warnings) {
            if (std::find(seen_.begin(), seen_.end(), message) != seen_.end()) {
                continue;
            }
            if (seen_.size() == warningsShown) {
                ++hidden_;
                continue;
            }
            seen_.push_back(message);
            err_ << warningPrefix << plan.describe(result.variant) << ": " << message << '\n';
        }
    }

    void finish() {
        if (hidden_ > 0) {
            err_ << warningPrefix << hidden_ << " more warnings not shown\n";
        }
    }

private:
    std::ostream& err_;
    std::vector<std::string> seen_;  // told already
    long hidden_ = 0;                // not told
};

Status mergeCommand(const SweepCommandOptions& options, Console& console) {
    if (options.outputPath.empty()) {
        return Status::badInput("--merge needs --output FILE for the joined table");
    }
    std::vector<std::unique_ptr<std::ifstream>> files;
    std::vector<std::istream*> streams;
    for (const std::string& part : options.mergeParts) {
        files.push_back(std::make_unique<std::ifstream>());
        Status status = runner::openInputFile(part, *files.back());
        if (!status.ok()) {
            return status;
        }
        streams.push_back(files.back().get());
    }
    OutputSet outputs(console);
    std::ostream* output = outputs.add("--output", options.outputPath);
    if (!outputs.status().ok()) {
        return outputs.status();
    }
    Status status = runner::mergeSweepTables(streams, options.mergeParts, *output);
    if (!status.ok()) {
        return status;
    }
    return outputs.commit();
}

}  // namespace

Status baseCase(const RunOptions& options, RunCase& run) {
    Status status = validateRunOptions(options);
    if (!status.ok()) {
        return status;
    }
    run = RunCase{};
    if (!options.parameterFile.empty()) {
        std::vector<runner::ParameterSetting> fileSettings;
        status = runner::loadParameterFile(options.parameterFile, fileSettings,
                                           runner::buildingLineNames, &run.buildingLines);
        if (!status.ok()) {
            return status;
        }
        runner::applySettings(fileSettings, run.fileParameters);
    }
    for (const std::string& text : options.settings) {
        runner::ParameterSetting setting;
        if (!(status = runner::parseSetting(text, setting)).ok()) {
            return status;
        }
        run.settings.push_back(setting);
    }
    run.building = options.building;
    run.inputPath = options.inputPath;
    run.inputStepSeconds = options.inputStepSeconds;
    run.steps = options.steps;
    run.site = runSite(options);
    // The weather file's stages also for a base without one, so that a
    // variant that names a file reads it with the base's site and plane.
    run.weatherPath = options.weather.path;
    status = resolveWeatherOptions(options.weather, options.site.collectorTilt, options.site.collectorAzimuth,
                                   run.weatherSite, run.weatherPlane);
    if (!status.ok()) {
        return status;
    }
    return runner::resolveRunCase(run);
}

Status parseShard(const std::string& text, Shard& shard) {
    const std::size_t slash = text.find('/');
    const auto whole = [](std::string_view part) -> std::optional<long> {
        const std::optional<double> value = runner::parseFiniteNumber(part);
        if (!value || *value != static_cast<double>(static_cast<long>(*value))) {
            return std::nullopt;
        }
        return static_cast<long>(*value);
    };
    const std::optional<long> index =
        slash == std::string::npos ? std::nullopt : whole(std::string_view(text).substr(0, slash));
    const std::optional<long> count =
        slash == std::string::npos ? std::nullopt : whole(std::string_view(text).substr(slash + 1));
    if (!index || !count) {
        return Status::badInput("--shard " + text + ": expected I/N, the I-th of N slices");
    }
    if (*count < 1 || *index < 1 || *index > *count) {
        return Status::badInput("--shard " + text + ": I must lie between 1 and N, and N be at least 1");
    }
    shard = {.index = *index - 1, .count = *count};
    return Status::success();
}

Status sweepCommand(const SweepCommandOptions& options, Console& console) {
    if (!options.mergeParts.empty()) {
        return mergeCommand(options, console);
    }
    RunCase base;
    Status status = baseCase(options.base, base);
    if (!status.ok()) {
        return status;
    }
    if (options.jobs < 0) {
        return Status::badInput("--jobs " + std::to_string(options.jobs) +
                                ": must be a positive number of workers, or 0 for one per core");
    }
    runner::SweepSettings settings;
    settings.jobs = static_cast<unsigned>(options.jobs);
    settings.standardInput = &console.in;
    if (!options.shard.empty() && !(status = parseShard(options.shard, settings.shard)).ok()) {
        return status;
    }

    SweepPlan plan;
    if (!options.variantsPath.empty()) {
        std::ifstream file;
        if (!(status = runner::openInputFile(options.variantsPath, file)).ok()) {
            return status;
        }
        status = SweepPlan::fromCsv(file, options.variantsPath, plan);
    } else if (!options.axes.empty()) {
        status = SweepPlan::fromAxes(options.axes, plan);
    } else {
        return Status::badInput("nothing to sweep: give --vary NAME=VALUES or --variants FILE");
    }
    if (!status.ok()) {
        return status;
    }

    // Every table goes to a temporary file first and replaces its target only
    // when the whole sweep has succeeded; without a file the results table
    // goes to standard output.
    OutputSet outputs(console);
    const bool toStandardOutput = options.outputPath.empty() && options.jsonPath.empty();
    std::ostream* csvStream = outputs.add("--output", toStandardOutput ? std::string(standardStreamName)
                                                                        : options.outputPath);
    std::ostream* jsonStream = outputs.add("--json", options.jsonPath);
    std::ostream* monthlyStream = outputs.add("--monthly", options.monthlyPath);
    std::ostream* page = outputs.add("--report", options.reportPath);
    if (!outputs.status().ok()) {
        return outputs.status();
    }
    report::SweepReportCollector curves(plan);
    const bool monthly = monthlyStream != nullptr;
    std::optional<runner::SweepCsvWriter> csv, months;
    std::optional<runner::SweepJsonWriter> json;
    if (csvStream != nullptr) {
        csv.emplace(*csvStream, plan);
    }
    if (jsonStream != nullptr) {
        json.emplace(*jsonStream, plan, monthly);
    }
    if (monthly) {
        months.emplace(*monthlyStream, plan, true);
    }

    VariantProgress progress(console.err, console.errIsTerminal);
    WarningReporter warnings(console.err);
    long done = 0;
    runner::SweepCallbacks callbacks;
    callbacks.warn = [&](const std::string& message) { console.err << warningPrefix << message << '\n'; };
    callbacks.start = [&](long total) {
        if (csv) csv->writeHeader();
        if (json) json->begin();
        if (months) months->writeHeader();
        progress.start(total);
    };
    callbacks.row = [&](const VariantResult& result) {
        if (!result.warnings.empty()) {
            progress.finish();
            warnings.report(plan, result);
        }
        if (csv) csv->writeRow(result);
        if (json) json->writeRow(result);
        if (months) months->writeRow(result);
        if (page != nullptr) curves.add(result);
        progress.update(++done);
        return Status::success();
    };
    const runner::SweepOutcome outcome = runner::runSweep(plan, base, settings, callbacks);
    progress.finish();
    warnings.finish();
    if (!outcome.status.ok()) {
        return outcome.status;
    }
    if (json) {
        json->end();
    }
    if (page != nullptr) {
        const std::string source = !options.base.inputPath.empty()    ? "Input file " + options.base.inputPath
                                   : !options.base.weather.path.empty() ? "Weather file " + options.base.weather.path
                                                                        : std::string("Built-in reference year");
        report::writeSweepReport(curves.build(base, source, std::string("tervalo ") + TERVALO_VERSION), *page);
    }
    return outputs.commit();
}

}  // namespace tervalo::cli
