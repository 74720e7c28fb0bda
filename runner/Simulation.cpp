#include "runner/Simulation.h"

#include "runner/ParameterWarnings.h"

namespace tervalo::runner {

namespace {

void report(const std::vector<ParameterWarning>& warnings, const std::string& where,
            std::span<RunObserver* const> observers) {
    for (const ParameterWarning& warning : warnings) {
        const std::string message = where + warning.message;
        for (RunObserver* observer : observers) {
            observer->warn(message);
        }
    }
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
    while (withinLimit() && source.next(row, status)) {
        if (!row.changes.empty()) {
            applySettings(row.changes, instance.parameters);
            report(warnings.newWarnings(instance.parameters), source.where(), observers);
        }
        for (long i = 0; i < row.steps && withinLimit(); ++i) {
            instance.inputs = row.inputs;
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
