// The one run loop: a model driven step by step from an input source, its
// meters shown to observers after every step.
//
//   initialise the model with the initial parameters; warn of theirs
//   for every row of the source, until it ends or the step limit is reached:
//       refuse a row whose inputs or parameter changes are not all finite
//       apply the row's parameter changes (and warn of new conditions)
//       for each of the row's steps: write the six inputs, step, show the meters
//   (rows that a source lends in stretches from memory are stepped through
//   without a call to the source between them: the same rows, the same steps)
//   finish every observer, or abandon them all on the first failure
//
// A source is anything that yields the six inputs (CsvSource, the reference
// year, a weather file, a draw-off profile); an observer anything that reads
// the meters (meter rows, month ends, a progress bar, a binding). New hosts
// add one of either, never another loop.
//
// Its one twin, runInLanes(), makes the same runs four at a time on
// ModelLanes (a sweep's workers): each lane takes its rows from its own
// source as above, then all lanes step together; a lane whose run has ended
// is stepped on with its last inputs and no longer read. The meters of a
// lane are read only where an observer needs them (at month ends and after
// the last step), so that its observers are named apart instead of shown
// every step.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/EnergyMeters.h"
#include "model/Model.h"
#include "model/ModelLanes.h"
#include "model/Tervalo.h"
#include "runner/ParameterSettings.h"
#include "runner/Status.h"

namespace tervalo::runner {

// A stretch of input: six inputs held for `steps` steps, after the parameter
// changes that act from its first step on.
struct SourceRow {
    ExternalInputs inputs{};                 // the six inputs of each of the row's steps
    std::vector<ParameterSetting> changes;   // written into the parameters before the first step
    long steps = 1;                          // steps the row lasts, at least 1
};

class InputSource {
public:
    virtual ~InputSource() = default;

    // Reads what comes before the first row (a file's header).
    virtual Status open() { return Status::success(); }

    // The next row; false at the end of the input, or on a failure, which
    // `status` then tells.
    virtual bool next(SourceRow& row, Status& status) = 0;

    // The next rows at once, for a source that holds them in memory as rows
    // of one step each without parameter changes: at most `most` of them,
    // read in place until the next call. Empty when the next row does not
    // come that way or the source has ended: next() then yields it. A source
    // may give some rows here and the others through next(), in their order;
    // the run treats a row given here as the same row given by next(), but
    // asks where() only after the stretch: it tells what holds for all of it.
    virtual std::span<const ExternalInputs> nextStretch(long most) {
        (void)most;
        return {};
    }

    // Steps the source yields in all; 0 when that is not known beforehand.
    virtual long plannedSteps() const { return 0; }

    // Where the last row came from, as a message prefix ("weather.csv:12: "),
    // or empty.
    virtual std::string where() const { return {}; }
};

// What the model holds after a step beyond its meters, for observers that
// read temperatures and states: read-only, so that looking changes nothing.
struct PlantView {
    const ModelState& state;         // everything the model carries to the next step
    const ExternalInputs& inputs;    // the inputs of the step just made
    const Parameters& parameters;    // the parameters in force during it
};

class RunObserver {
public:
    virtual ~RunObserver() = default;

    // Before the first step; `plannedSteps` 0 when the length is not known.
    virtual void start(long plannedSteps) { (void)plannedSteps; }

    // A parameter condition the model accepts but no real installation has
    // (runner/ParameterWarnings.h), with where it arose.
    virtual void warn(const std::string& message) { (void)message; }

    // After every step: the cumulative meters after `stepsDone` steps.
    virtual void afterStep(long stepsDone, const MeterArray& meters) = 0;

    // Once before the first step, with `stepsDone` 0 and the initial state,
    // then after every step, after afterStep().
    virtual void observePlant(long stepsDone, const PlantView& plant) {
        (void)stepsDone;
        (void)plant;
    }

    // After the last step of a run that succeeded.
    virtual void finish(long stepsDone, const MeterArray& meters) {
        (void)stepsDone;
        (void)meters;
    }

    // Instead of finish() when the run failed after `stepsDone` steps.
    virtual void abandon(long stepsDone) { (void)stepsDone; }
};

class MonthEndObserver;      // runner/Observers.h
class PlantFiguresObserver;  // runner/PlantFigures.h
class Simulation {
public:
    explicit Simulation(const Parameters& initial);

    // The parameters that the next run starts from; the model and its
    // records stay, so that one Simulation runs many cases.
    void setInitialParameters(const Parameters& initial) { initial_ = initial; }

    // Runs the model from the initial parameters over `source`, at most
    // `maxSteps` steps (0: until the source ends). Opens no file.
    Status run(InputSource& source, std::span<RunObserver* const> observers, long maxSteps = 0);

    long stepsDone() const { return stepsDone_; }
    const MeterArray& meters() const { return instance_->model.state().energyMeters; }
    const Parameters& parameters() const { return instance_->parameters; }

private:
    Parameters initial_;                       // parameters at the start of every run
    std::unique_ptr<ModelInstance> instance_;  // the model with its records
    long stepsDone_ = 0;                       // steps of the last run
};

// One lane's run in runInLanes(): what Simulation::run is given for a run,
// with the two observers that read the model after its steps named apart,
// and what the run leaves.
struct LaneRun {
    // Given by the host:
    Parameters initial = defaultParameters();  // parameters at the start of the run
    InputSource* source = nullptr;             // the run's source; null: the lane idles
    long maxSteps = 0;                         // at most this many steps; 0: until the source ends
    std::span<RunObserver* const> observers;   // told of warnings, the start and the finish or the
                                               // abandonment, as by Simulation::run; never of a step
    MonthEndObserver* monthEnds = nullptr;     // given the meters at its month ends alone; null: none
    PlantFiguresObserver* plant = nullptr;     // shown the lane's readings after every step; null: none
    // Left by the run:
    Status status;                             // what Simulation::run would return
    long stepsDone = 0;                        // steps made
    MeterArray meters{};                       // after the last step, when the run succeeded
    Parameters parameters = defaultParameters();  // in force after the last step
};

// Runs the first modelLaneCount of `runs` side by side on `lanes`, from
// their initial parameters, each over its own source: every run gives its
// observers what Simulation::run gives them, with the same bits, and ends
// as that would (the source's end, the step limit, a refused row, the
// source's failure), without stopping the others. Lanes beyond `runs`, and
// those without a source, idle.
void runInLanes(ModelLanes& lanes, std::span<LaneRun> runs);

}  // namespace tervalo::runner
