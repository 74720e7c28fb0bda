#include "runner/RunCase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loads/ReferenceDrawOff.h"
#include "model/MeterChannels.h"
#include "runner/DrawOffSource.h"
#include "runner/Observers.h"
#include "runner/EnergyAudit.h"
#include "runner/PlantFigures.h"
#include "runner/Sources.h"

namespace tervalo::runner {

namespace {

// The meters that are not finite after a run, told as one warning: the model
// takes any parameter and lets NaN and infinities run through its state (a
// zero tank volume or a negative collector area does), so a run can end
// "successfully" with figures that mean nothing.
std::string nonFiniteMetersWarning(const MeterArray& totals) {
    std::string names;
    int count = 0;
    constexpr int namesShown = 3;
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        if (std::isfinite(totals[channel])) {
            continue;
        }
        if (count < namesShown) {
            names += (count == 0 ? "" : ", ") + std::string(outputChannelTable[channel].name);
        }
        ++count;
    }
    if (count == 0) {
        return {};
    }
    if (count > namesShown) {
        names += " and " + std::to_string(count - namesShown) + " more";
    }
    return "the meters " + names + " are not finite after the run: a parameter or input outside the " +
           "range of a real plant (a zero or negative volume, area or heat capacity, say) has made the " +
           "model's figures NaN or infinite";
}

}  // namespace

namespace {

// Another source's rows until `cancel` is set.
class CancellableSource : public InputSource {
public:
    CancellableSource(InputSource& source, const std::atomic<bool>& cancel)
        : source_(source), cancel_(cancel) {}

    Status open() override { return source_.open(); }
    bool next(SourceRow& row, Status& status) override {
        if (cancel_.load(std::memory_order_relaxed)) {
            status = {StatusCode::internalError, "the run was cancelled"};
            return false;
        }
        return source_.next(row, status);
    }
    // The flag is looked at before each stretch too: a stretch is a day at most.
    std::span<const ExternalInputs> nextStretch(long most) override {
        if (cancel_.load(std::memory_order_relaxed)) {
            return {};  // next() then stops the run
        }
        return source_.nextStretch(most);
    }
    long plannedSteps() const override { return source_.plannedSteps(); }
    std::string where() const override { return source_.where(); }

private:
    InputSource& source_;
    const std::atomic<bool>& cancel_;
};

}  // namespace

Status resolveRunCase(RunCase& run) {
    Status status = resolveBuilding(run.building, run.buildingLines, run.resolvedBuilding);
    if (!status.ok()) {
        return status;
    }
    run.parameters = run.fileParameters;
    if (run.resolvedBuilding.described) {
        applyBuilding(run.resolvedBuilding.description, run.parameters);
    }
    applySettings(run.settings, run.parameters);
    return Status::success();
}

namespace {

// One case made ready to run: its source built over its input (the draw-off
// put over it, the cancel flag looked at before each row), the observers
// that fill its summary after the host's, and the summary made from what
// the run leaves. simulateCase() runs one on a Simulation,
// simulateCasesInLanes() up to four side by side on ModelLanes.
class PreparedCase {
public:
    PreparedCase() = default;
    PreparedCase(const PreparedCase&) = delete;
    PreparedCase& operator=(const PreparedCase&) = delete;

    Status prepare(const RunCase& run, const CaseInput& input, std::span<RunObserver* const> observers,
                   const std::atomic<bool>* cancel);

    InputSource& source() const { return *source_; }
    // The host's observers, the month ends, the plant's figures and the audit, when asked for.
    std::span<RunObserver* const> allObservers() const { return all_; }
    MonthEndObserver& monthEnds() { return *monthEnds_; }
    PlantFiguresObserver& plant() { return plant_; }

    // The summary of a run that succeeded after `stepsDone` steps, with
    // `meters` and `parameters` as they stand after the last one; a warning
    // of meters that are not finite goes to the host's observers.
    void summarize(long stepsDone, const MeterArray& meters, const Parameters& parameters,
                   RunSummary& summary) const;

private:
    const CaseInput* input_ = nullptr;
    std::span<RunObserver* const> observers_;  // the host's
    std::optional<MonthEndObserver> monthEnds_;
    PlantFiguresObserver plant_;
    std::optional<EnergyAuditObserver> audit_;
    std::vector<RunObserver*> all_;

    std::unique_ptr<DrawOffProfile> drawOff_;
    std::optional<CsvSource> csv_;
    std::optional<ReferenceDrawOff> referenceDrawOff_;
    std::optional<WeatherSource> weather_;
    std::optional<ReferenceYear> ownYear_;
    std::optional<ReferenceYearSource> reference_;
    std::optional<DrawOffSource> withDrawOff_;
    std::optional<CancellableSource> cancellable_;
    InputSource* source_ = nullptr;
};

Status PreparedCase::prepare(const RunCase& run, const CaseInput& input, std::span<RunObserver* const> observers,
                             const std::atomic<bool>* cancel) {
    if (run.inputStepSeconds <= 0 || run.inputStepSeconds % stepSeconds != 0) {
        return Status::badInput("input step " + std::to_string(run.inputStepSeconds) +
                                " s: must be a positive multiple of 60 seconds, the model step");
    }
    if (run.steps < 0) {
        return Status::badInput("steps " + std::to_string(run.steps) + ": must not be negative");
    }
    input_ = &input;
    observers_ = observers;
    monthEnds_.emplace(input.months != nullptr          ? *input.months
                       : input.weather != nullptr       ? weatherCalendar(input.weather->site)
                       : input.weatherStream != nullptr ? weatherCalendar(input.weatherStream->site())
                                                        : calendar::MonthCalendar{});
    all_.assign(observers.begin(), observers.end());
    all_.push_back(&*monthEnds_);
    all_.push_back(&plant_);
    if (input.audit) {
        all_.push_back(&audit_.emplace(monthEnds_->months()));
    }

    const bool inputFile = input.stream != nullptr || (input.source != nullptr && input.sourceIsInputFile);
    if (replacesDrawOff(run.building, run.resolvedBuilding, inputFile)) {
        if (input.drawSeries != nullptr) {
            drawOff_ = std::make_unique<SeriesDrawOff>(std::span<const double>(*input.drawSeries));
        } else if (input.drawProfile != nullptr && !drawProfilePath(run.building).empty()) {
            drawOff_ = std::make_unique<SeriesDrawOff>(std::span<const double>(*input.drawProfile));
        } else if (Status status = makeDrawOffProfile(run.building, run.resolvedBuilding.description, run.parameters,
                                                      drawOff_);
                   !status.ok()) {
            return status;
        }
    }

    InputSource* source = nullptr;
    if (input.source != nullptr) {
        source = input.source;
    } else if (input.stream != nullptr) {
        source = &csv_.emplace(*input.stream, input.name, run.inputStepSeconds / stepSeconds);
    } else if (input.weatherStream != nullptr) {
        source = input.weatherStream;
    } else if (input.weather != nullptr) {
        const long steps = run.steps != 0 ? run.steps : static_cast<long>(input.weather->site.steps);
        source = &weather_.emplace(input.weather->site, input.weather->plane, referenceDrawOff_.emplace(), steps);
    } else {
        const ReferenceYear* year = input.year;
        if (year == nullptr) {
            year = &ownYear_.emplace(ReferenceYearOptions{.site = run.site});
        }
        const long steps = run.steps != 0 ? run.steps : ReferenceYear::stepCount;
        source = &reference_.emplace(*year, steps);
    }
    if (drawOff_ != nullptr) {
        source = &withDrawOff_.emplace(*source, *drawOff_);
    }
    if (cancel != nullptr) {
        source = &cancellable_.emplace(*source, *cancel);
    }
    source_ = source;
    return Status::success();
}

void PreparedCase::summarize(long stepsDone, const MeterArray& meters, const Parameters& parameters,
                             RunSummary& summary) const {
    summary = summarizeRun(stepsDone, meters, monthEnds_->monthEnds(), parameters.collectorArea,
                           monthEnds_->months());
    summary.plant = plant_.figures();
    summary.audit = audit_ ? audit_->audit() : EnergyAudit{};
    if (const std::string warning = nonFiniteMetersWarning(summary.totals); !warning.empty()) {
        for (RunObserver* observer : observers_) {
            observer->warn(warning);
        }
    }
    const CaseInput& input = *input_;
    if (input.weather != nullptr) {
        summary.weather = describeWeather(*input.weather);
    } else if (input.weatherStream != nullptr) {
        WeatherStream& stream = *input.weatherStream;
        summary.weather = describeWeather(stream.data(), stream.site(), stream.planeOptions(), stream.summary());
    }
}

}  // namespace

Status simulateCase(const RunCase& run, const CaseInput& input, std::span<RunObserver* const> observers,
                    RunSummary& summary, const std::atomic<bool>* cancel) {
    PreparedCase prepared;
    if (Status status = prepared.prepare(run, input, observers, cancel); !status.ok()) {
        return status;
    }
    std::optional<Simulation> ownSimulation;
    Simulation* simulation = input.simulation;
    if (simulation == nullptr) {
        simulation = &ownSimulation.emplace(run.parameters);
    } else {
        simulation->setInitialParameters(run.parameters);
    }
    Status status = simulation->run(prepared.source(), prepared.allObservers(), run.steps);
    if (!status.ok()) {
        return status;
    }
    prepared.summarize(simulation->stepsDone(), simulation->meters(), simulation->parameters(), summary);
    return Status::success();
}

void simulateCasesInLanes(ModelLanes& lanes, std::span<LaneCase> cases, const std::atomic<bool>* cancel) {
    const std::size_t count = std::min(cases.size(), modelLaneCount);
    std::array<PreparedCase, modelLaneCount> prepared;
    std::array<LaneRun, modelLaneCount> runs;
    for (std::size_t lane = 0; lane < count; ++lane) {
        LaneCase& laneCase = cases[lane];
        if (laneCase.run == nullptr) {
            continue;
        }
        if (laneCase.input.audit) {
            // The audit reads the whole of the model's state after every
            // step, which the lanes do not show: such a case runs alone.
            laneCase.status = simulateCase(*laneCase.run, laneCase.input, laneCase.observers, *laneCase.summary, cancel);
            continue;
        }
        laneCase.status = prepared[lane].prepare(*laneCase.run, laneCase.input, laneCase.observers, cancel);
        if (!laneCase.status.ok()) {
            continue;
        }
        LaneRun& run = runs[lane];
        run.initial = laneCase.run->parameters;
        run.source = &prepared[lane].source();
        run.maxSteps = laneCase.run->steps;
        run.observers = laneCase.observers;
        run.monthEnds = &prepared[lane].monthEnds();
        run.plant = &prepared[lane].plant();
    }
    runInLanes(lanes, std::span<LaneRun>(runs.data(), count));
    for (std::size_t lane = 0; lane < count; ++lane) {
        const LaneRun& run = runs[lane];
        if (run.source == nullptr) {
            continue;
        }
        cases[lane].status = run.status;
        if (run.status.ok()) {
            prepared[lane].summarize(run.stepsDone, run.meters, run.parameters, *cases[lane].summary);
        }
    }
}

bool keepsLoneRunBits(const RunSummary& summary) {
    return std::all_of(summary.totals.begin(), summary.totals.end(), [](double meter) { return std::isfinite(meter); });
}

}  // namespace tervalo::runner
