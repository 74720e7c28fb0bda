#include "runner/Simulation.h"

#include <algorithm>
#include <cmath>

#include "model/InputTable.h"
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
// between them.
bool allFinite(const ExternalInputs& u) {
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

}  // namespace tervalo::runner
