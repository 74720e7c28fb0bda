#include "runner/Simulation.h"

#include <algorithm>
#include <cmath>

#include "model/InputTable.h"
#include "runner/Observers.h"
#include "runner/PlantFigures.h"
#include "runner/ParameterWarnings.h"
#include "runner/Text.h"

namespace tervalo::runner {

namespace {

// Rows asked of a source's stretch at a time: a day of steps.
constexpr long stretchSteps = 1440;

void report(const std::vector<ParameterWarning>& warnings, const std::string& where,
            std::span<RunObserver* const> observers) {
    for (const ParameterWarning& warning : warnings) {
        const std::string message = where + warning.message;
        for (RunObserver* observer : observers) {
            observer->warn(message);
        }
    }
}

// Whether the six inputs of a row are finite, in one test without branches
// between them. Kept inline in both run loops: a call for it on every row
// costs the lone run a few percent.
[[gnu::always_inline]] inline bool allFinite(const ExternalInputs& u) {
    return std::isfinite(u.irradianceTotal) & std::isfinite(u.irradianceDiffuse) &
           std::isfinite(u.incidenceAngle) & std::isfinite(u.outdoorTemperature) &
           std::isfinite(u.coldWaterTemperature) & std::isfinite(u.buildingDrawFlow);
}

// Whether every input of every row of `rows` is finite: one pass without a
// branch per row, the rows at fault sought only when there is one.
bool allFinite(std::span<const ExternalInputs> rows) {
    bool finite = true;
    for (const ExternalInputs& u : rows) {
        finite &= allFinite(u);
    }
    return finite;
}

// Whether every input and parameter change of `row` is finite: the model
// takes any double, but a NaN or an infinity would enter its state and never
// leave (one NaN draw-off flushes the tanks with cold water in every later
// step). One test per row, without branches between the six inputs.
bool allFinite(const SourceRow& row) {
    bool finite = allFinite(row.inputs);
    for (const ParameterSetting& change : row.changes) {
        finite = finite && std::isfinite(change.value);
    }
    return finite;
}

static_assert(inputCount == 6, "allFinite tests every input");

// Which value of a row that is not allFinite() is at fault; `step` is the
// number of the row's first step.
std::string nonFiniteInput(const SourceRow& row, long step) {
    for (const InputInfo& input : inputTable) {
        const double value = row.inputs.*input.field;
        if (!std::isfinite(value)) {
            return "step " + std::to_string(step) + ": input " + std::string(input.name) + " is " +
                   roundTrip(value) + ", not a finite number";
        }
    }
    for (const ParameterSetting& change : row.changes) {
        if (!std::isfinite(change.value)) {
            return "step " + std::to_string(step) + ": parameter " + std::string(change.parameter->name) +
                   " is " + roundTrip(change.value) + ", not a finite number";
        }
    }
    return {};
}

}  // namespace

Simulation::Simulation(const Parameters& initial)
    : initial_(initial), instance_(std::make_unique<ModelInstance>()) {}

Status Simulation::run(InputSource& source, std::span<RunObserver* const> observers,
                       long maxSteps) {
    ModelInstance& instance = *instance_;
    instance.parameters = initial_;
    instance.model.initialize();
    const MeterArray& meters = instance.model.state().energyMeters;
    stepsDone_ = 0;

    ParameterWarningTracker warnings;
    report(warnings.newWarnings(instance.parameters), "", observers);
    const long planned = maxSteps != 0 ? maxSteps : source.plannedSteps();
    for (RunObserver* observer : observers) {
        observer->start(planned);
    }
    const PlantView plant{instance.model.state(), instance.inputs, instance.parameters};
    for (RunObserver* observer : observers) {
        observer->observePlant(0, plant);
    }

    const auto abandon = [&](Status status) {
        for (RunObserver* observer : observers) {
            observer->abandon(stepsDone_);
        }
        return status;
    };
    Status status = source.open();
    if (!status.ok()) {
        return abandon(status);
    }

    const auto withinLimit = [&] { return maxSteps == 0 || stepsDone_ < maxSteps; };
    SourceRow row;
    bool pendingFault = false;  // a row of the stretch is not finite: refused after the rows before it
    while (withinLimit()) {
        // The rows to step through: a stretch lent by the source, each row
        // one step, or the one row that next() yields, held for its steps.
        const long most = maxSteps == 0 ? stretchSteps : std::min(stretchSteps, maxSteps - stepsDone_);
        std::span<const ExternalInputs> rows = source.nextStretch(most);
        long steps = 1;
        if (rows.empty()) {
            if (!source.next(row, status)) {
                break;
            }
            if (!allFinite(row)) [[unlikely]] {
                return abandon(Status::badInput(source.where() + nonFiniteInput(row, stepsDone_ + 1)));
            }
            if (!row.changes.empty()) {
                applySettings(row.changes, instance.parameters);
                report(warnings.newWarnings(instance.parameters), source.where(), observers);
            }
            rows = {&row.inputs, 1};
            steps = row.steps;
        } else if (!allFinite(rows)) [[unlikely]] {
            // Stepped up to the row at fault, which is refused as next() would refuse it.
            const auto bad =
                std::find_if(rows.begin(), rows.end(), [](const ExternalInputs& u) { return !allFinite(u); });
            rows = rows.first(static_cast<std::size_t>(bad - rows.begin()));
            row.inputs = *bad;
            row.changes.clear();
            pendingFault = true;
        }
        for (const ExternalInputs& inputs : rows) {
            for (long i = 0; i < steps && withinLimit(); ++i) {
                instance.inputs = inputs;
                instance.model.step();
                ++stepsDone_;
                for (RunObserver* observer : observers) {
                    observer->afterStep(stepsDone_, meters);
                }
                for (RunObserver* observer : observers) {
                    observer->observePlant(stepsDone_, plant);
                }
            }
        }
        if (pendingFault) [[unlikely]] {
            return abandon(Status::badInput(source.where() + nonFiniteInput(row, stepsDone_ + 1)));
        }
    }
    if (!status.ok()) {
        return abandon(status);
    }
    for (RunObserver* observer : observers) {
        observer->finish(stepsDone_, meters);
    }
    instance.model.terminate();
    return Status::success();
}

namespace {

// Where one lane's run stands between two steps: the loop of Simulation::run
// taken apart at each step, so that the lanes step together.
struct LaneProgress {
    ParameterWarningTracker warnings;      // as Simulation::run keeps them
    Status status;                         // of the source's open() and its last next()
    SourceRow row;                         // the last row next() yielded, or the row at fault
    std::span<const ExternalInputs> rows;  // the rows being stepped through
    std::size_t next = 0;                  // the one of them being stepped
    long steps = 1;                        // steps each of them lasts
    long stepsOfRow = 0;                   // steps made of rows[next]
    bool pendingFault = false;             // `row` is refused once `rows` are stepped through
    bool live = false;                     // the run goes on
    long monthEnd = -1;                    // steps done when the month-end observer reads the meters next
};

// Ends the run of `lane` with `status`: the meters and parameters kept and
// the observers finished when it succeeded, abandoned when it failed.
void endLane(ModelLanes& lanes, std::size_t lane, LaneRun& run, LaneProgress& progress, Status status) {
    progress.live = false;
    run.parameters = lanes.parameters(lane);
    if (!status.ok()) {
        for (RunObserver* observer : run.observers) {
            observer->abandon(run.stepsDone);
        }
        run.status = std::move(status);
        return;
    }
    run.meters = lanes.meters(lane);
    for (RunObserver* observer : run.observers) {
        observer->finish(run.stepsDone, run.meters);
    }
    run.status = Status::success();
}

// The inputs of the lane's next step, taken as Simulation::run takes them:
// the rest of the rows being stepped through, else the next stretch or row
// of the source, its changes applied. Null when the run has ended, which
// endLane() then did.
const ExternalInputs* advanceLane(ModelLanes& lanes, std::size_t lane, LaneRun& run, LaneProgress& progress) {
    InputSource& source = *run.source;
    const auto withinLimit = [&] { return run.maxSteps == 0 || run.stepsDone < run.maxSteps; };
    for (;;) {
        while (progress.next < progress.rows.size() && withinLimit()) {
            if (progress.stepsOfRow < progress.steps) {
                ++progress.stepsOfRow;
                return &progress.rows[progress.next];
            }
            ++progress.next;
            progress.stepsOfRow = 0;
        }
        if (progress.pendingFault) [[unlikely]] {
            endLane(lanes, lane, run, progress,
                    Status::badInput(source.where() + nonFiniteInput(progress.row, run.stepsDone + 1)));
            return nullptr;
        }
        if (!withinLimit()) {
            break;
        }
        const long most = run.maxSteps == 0 ? stretchSteps : std::min(stretchSteps, run.maxSteps - run.stepsDone);
        progress.rows = source.nextStretch(most);
        progress.next = 0;
        progress.stepsOfRow = 0;
        progress.steps = 1;
        if (progress.rows.empty()) {
            SourceRow& row = progress.row;
            if (!source.next(row, progress.status)) {
                break;
            }
            if (!allFinite(row)) [[unlikely]] {
                endLane(lanes, lane, run, progress,
                        Status::badInput(source.where() + nonFiniteInput(row, run.stepsDone + 1)));
                return nullptr;
            }
            if (!row.changes.empty()) {
                Parameters parameters = lanes.parameters(lane);
                applySettings(row.changes, parameters);
                lanes.setParameters(lane, parameters);
                report(progress.warnings.newWarnings(parameters), source.where(), run.observers);
            }
            progress.rows = {&row.inputs, 1};
            progress.steps = row.steps;
        } else if (!allFinite(progress.rows)) [[unlikely]] {
            // Stepped up to the row at fault, which is refused as next() would refuse it.
            const auto bad = std::find_if(progress.rows.begin(), progress.rows.end(),
                                          [](const ExternalInputs& u) { return !allFinite(u); });
            progress.row.inputs = *bad;
            progress.row.changes.clear();
            progress.rows = progress.rows.first(static_cast<std::size_t>(bad - progress.rows.begin()));
            progress.pendingFault = true;
        }
    }
    endLane(lanes, lane, run, progress, progress.status);
    return nullptr;
}

}  // namespace

void runInLanes(ModelLanes& lanes, std::span<LaneRun> runs) {
    const std::size_t count = std::min(runs.size(), modelLaneCount);
    std::array<Parameters, modelLaneCount> initial;
    initial.fill(defaultParameters());  // an idle lane steps the defaults, never read
    for (std::size_t lane = 0; lane < count; ++lane) {
        if (runs[lane].source != nullptr) {
            initial[lane] = runs[lane].initial;
        }
    }
    lanes.initialize(initial);
    LanePlantReadings readings;  // what the plant figures read, refilled after every step

    // Each run started as Simulation::run starts one.
    std::array<LaneProgress, modelLaneCount> progress;
    for (std::size_t lane = 0; lane < count; ++lane) {
        LaneRun& run = runs[lane];
        if (run.source == nullptr) {
            continue;
        }
        LaneProgress& lp = progress[lane];
        run.stepsDone = 0;
        report(lp.warnings.newWarnings(lanes.parameters(lane)), "", run.observers);
        const long planned = run.maxSteps != 0 ? run.maxSteps : run.source->plannedSteps();
        for (RunObserver* observer : run.observers) {
            observer->start(planned);
        }
        if (run.monthEnds != nullptr) {
            run.monthEnds->start(planned);
            lp.monthEnd = run.monthEnds->nextMonthEnd();
        }
        if (run.plant != nullptr) {
            run.plant->start(planned);
            lanes.plantReadings(lane, readings);
            run.plant->observeLane(0, readings, lanes.inputs(lane), lanes.parameters(lane));
        }
        lp.live = true;
        lp.status = run.source->open();
        if (!lp.status.ok()) {
            endLane(lanes, lane, run, lp, lp.status);
        }
    }

    for (;;) {
        bool stepping = false;
        for (std::size_t lane = 0; lane < count; ++lane) {
            if (progress[lane].live) {
                if (const ExternalInputs* inputs = advanceLane(lanes, lane, runs[lane], progress[lane])) {
                    lanes.inputs(lane) = *inputs;
                    stepping = true;
                }
            }
        }
        if (!stepping) {
            break;
        }
        lanes.step();
        // The lanes still live are those that stepped.
        for (std::size_t lane = 0; lane < count; ++lane) {
            LaneProgress& lp = progress[lane];
            if (!lp.live) {
                continue;
            }
            LaneRun& run = runs[lane];
            const long stepsDone = ++run.stepsDone;
            if (stepsDone == lp.monthEnd) [[unlikely]] {
                run.monthEnds->afterStep(stepsDone, lanes.meters(lane));
                lp.monthEnd = run.monthEnds->nextMonthEnd();
            }
            if (run.plant != nullptr) {
                lanes.plantReadings(lane, readings);
                run.plant->observeLane(stepsDone, readings, lanes.inputs(lane), lanes.parameters(lane));
            }
        }
    }
}

}  // namespace tervalo::runner
