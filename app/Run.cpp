/*
 * Runs the model on the reference year or on rows of a CSV input, and delivers meter rows, a text
 * summary and JSON. runCommand() checks the options, settles the parameters and opens the files
 * before it calls simulate(); the results are put in place afterwards. In simulate(), each model
 * step is followed by StepRecorder::afterStep(), which copies the running meters at month ends for
 * summarizeRun(). A failed stage returns its Status and ends the command there.
 */
#include "app/Run.h"

#include <fstream>
#include <memory>
#include <optional>

#include "app/Calendar.h"
#include "app/Files.h"
#include "app/InputCsv.h"
#include "app/MeterCsv.h"
#include "app/ParameterSettings.h"
#include "app/ParameterWarnings.h"
#include "app/Progress.h"
#include "app/ReferenceYear.h"
#include "model/Model.h"

namespace tervalo::host {

namespace {

constexpr std::string_view standardInputName = "standard input";
constexpr std::string_view warningPrefix = "tervalo: warning: ";

// What happens after every step: meter rows every `every` steps, the meters
// at the end of every calendar month, the progress bar.
class StepRecorder {
public:
    // A null `meterCsv` leaves writer_ empty, which turns off the meter rows alone; month ends and
    // progress are still followed.
    StepRecorder(long every, std::ostream* meterCsv, ProgressBar& progress)
        : every_(every), progress_(progress) {
        if (meterCsv != nullptr) {
            writer_.emplace(*meterCsv);
            writer_->writeHeader();
        }
    }

    // Must be called once per step with `stepsDone` rising by one: month ends are matched by
    // equality, so a skipped count would lose that month and all later ones.
    void afterStep(long stepsDone, const MeterArray& meters) {
        if (writer_ && stepsDone % every_ == 0) {
            writer_->writeRow(stepsDone, meters);
            lastRow_ = stepsDone;
        }
        if (stepsDone == monthEnd_) {
            // The meters keep running, so a copy is stored. The number of copies is also the index
            // of the next month: after January, one entry selects calendarMonth(1), February.
            monthEnds_.push_back(meters);
            monthEnd_ = calendar::calendarMonth(static_cast<long>(monthEnds_.size())).lastStep;
        }
        progress_.update(stepsDone);
    }

    // The final row, unless the last step already wrote it.
    void finish(long stepsDone, const MeterArray& meters) {
        // With every_ at 60, a run of 150 steps has rows at 60 and 120 and gets its last one here;
        // a run of 120 needs none.
        if (writer_ && lastRow_ != stepsDone) {
            writer_->writeRow(stepsDone, meters);
        }
        progress_.finish();
    }

    const std::vector<MeterArray>& monthEnds() const { return monthEnds_; }

private:
    long every_;                                           // steps between two meter rows
    ProgressBar& progress_;                                // the bar to advance
    std::optional<MeterCsvWriter> writer_;                 // the meter file, when one is asked for
    long lastRow_ = 0;                                     // steps done at the last meter row
    long monthEnd_ = calendar::calendarMonth(0).lastStep;  // steps done when this month ends
    std::vector<MeterArray> monthEnds_;                    // meters at every month's end so far
};

// `where` is empty for the starting parameters and names the place for a change made by an input
// row, such as `year.csv:12: `.
void reportWarnings(const std::vector<ParameterWarning>& warnings, const std::string& where,
                    std::ostream& err) {
    for (const ParameterWarning& warning : warnings) {
        err << warningPrefix << where << warning.message << '\n';
    }
}

}  // namespace

Status validateRunOptions(const RunOptions& options) {
    // Zero needs its own test, since 0 % 60 is 0. A step of 3600 passes and makes each row last 60
    // model steps; 90 leaves 30 and is refused.
    if (options.inputStepSeconds <= 0 || options.inputStepSeconds % calendar::stepSeconds != 0) {
        return Status::badInput("--input-step " + std::to_string(options.inputStepSeconds) +
                                ": must be a positive multiple of 60 seconds, the model step");
    }
    // StepRecorder::afterStep() divides by this count, so zero must not get through.
    if (options.every <= 0) {
        return Status::badInput("--every " + std::to_string(options.every) +
                                ": must be a positive number of steps");
    }
    if (options.steps < 0) {
        return Status::badInput("--steps " + std::to_string(options.steps) +
                                ": must not be negative");
    }
    return Status::success();
}

Status resolveParameters(const RunOptions& options, Parameters& parameters) {
    parameters = defaultParameters();
    std::vector<ParameterSetting> settings;
    if (!options.parameterFile.empty()) {
        Status status = loadParameterFile(options.parameterFile, settings);
        if (!status.ok()) {
            return status;
        }
    }
    for (const std::string& text : options.settings) {
        ParameterSetting setting;
        Status status = parseSetting(text, setting);
        if (!status.ok()) {
            return status;
        }
        // These settings follow those of the file in one list, and nothing is applied until all
        // have parsed; after an error `parameters` holds just the defaults.
        settings.push_back(setting);
    }
    applySettings(settings, parameters);
    return Status::success();
}

// Expects options that passed validateRunOptions(). A null `input` selects the reference year, and
// `summary` is filled only on success.
Status simulate(const RunOptions& options, const Parameters& initial, std::istream* input,
                const std::string& inputName, std::ostream* meterCsv, Console& console,
                RunSummary& summary) {
    auto instance = std::make_unique<ModelInstance>();
    instance->parameters = initial;
    instance->model.initialize();
    const MeterArray& meters = instance->model.state().energyMeters;

    ParameterWarningTracker warnings;
    reportWarnings(warnings.newWarnings(instance->parameters), "", console.err);

    const long limit = options.steps;
    // An input without a limit gives a total of 0, its length being unknown until it is read; no
    // input and no limit gives 525,600.
    const long total = input != nullptr || limit != 0 ? limit : ReferenceYear::stepCount;
    ProgressBar progress(console.err, total, console.errIsTerminal);
    StepRecorder recorder(options.every, meterCsv, progress);
    long stepsDone = 0;
    if (input != nullptr) {
        InputCsvReader reader(*input, inputName);
        Status status = reader.readHeader();
        if (!status.ok()) {
            return status;
        }
        const long stepsPerRow = options.inputStepSeconds / calendar::stepSeconds;
        InputRow row;
        // The limit is tested first, so no row beyond it is read or can fail. readRow() ends the
        // loop both at the end of the input and on an error, which `status` tells apart below.
        while ((limit == 0 || stepsDone < limit) && reader.readRow(row, status)) {
            // Settings take effect before the row's first step and stay in force for later rows.
            if (!row.settings.empty()) {
                applySettings(row.settings, instance->parameters);
                reportWarnings(warnings.newWarnings(instance->parameters),
                               inputName + ":" + std::to_string(row.line) + ": ", console.err);
            }
            // The row's inputs are held for its whole length. With a limit of 90 and hourly rows,
            // the second row stops after 30 steps.
            for (long i = 0; i < stepsPerRow && (limit == 0 || stepsDone < limit); ++i) {
                instance->inputs = row.inputs;
                instance->model.step();
                ++stepsDone;
                recorder.afterStep(stepsDone, meters);
            }
        }
        if (!status.ok()) {
            progress.finish();
            return status;
        }
        if (stepsDone == 0) {
            progress.finish();
            return Status::badInput(inputName + " has a header but no data rows");
        }
    } else {
        const ReferenceYear year(ReferenceYearOptions{options.site});
        for (long step = 0; step < total; ++step) {
            // A run longer than a year repeats the year.
            instance->inputs = year.inputsAt(step % ReferenceYear::stepCount);
            instance->model.step();
            ++stepsDone;
            recorder.afterStep(stepsDone, meters);
        }
    }
    recorder.finish(stepsDone, meters);
    summary = summarizeRun(stepsDone, meters, recorder.monthEnds(),
                           instance->parameters.collectorArea);
    instance->model.terminate();
    return Status::success();
}

Status runCommand(const RunOptions& options, Console& console) {
    Status status = validateRunOptions(options);
    if (!status.ok()) {
        return status;
    }
    Parameters parameters{};
    status = resolveParameters(options, parameters);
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

    // Every result goes to a temporary file first; none replaces its target
    // unless the whole run and every write succeeded.
    AtomicOutputFile meterFile;
    AtomicOutputFile jsonFile;
    if (!options.outputPath.empty() && !(status = meterFile.open(options.outputPath)).ok()) {
        return status;
    }
    if (!options.jsonPath.empty() && !(status = jsonFile.open(options.jsonPath)).ok()) {
        return status;
    }

    RunSummary summary;
    // stream() is valid only after open(), so its address is taken only when a meter path was
    // given.
    status = simulate(options, parameters, input, inputName,
                      options.outputPath.empty() ? nullptr : &meterFile.stream(), console, summary);
    if (!status.ok()) {
        return status;
    }
    if (!options.jsonPath.empty()) {
        jsonFile.stream() << summaryToJson(summary).dump(2) << '\n';
    }
    // Both files are finished before either is renamed, so a full disk noticed while closing the
    // second still leaves both targets untouched.
    if (!options.outputPath.empty() && !(status = meterFile.finish()).ok()) {
        return status;
    }
    if (!options.jsonPath.empty() && !(status = jsonFile.finish()).ok()) {
        return status;
    }
    if (!options.outputPath.empty() && !(status = meterFile.commit()).ok()) {
        return status;
    }
    if (!options.jsonPath.empty() && !(status = jsonFile.commit()).ok()) {
        return status;
    }
    writeSummaryText(summary, console.out);
    return Status::success();
}

}  // namespace tervalo::host
