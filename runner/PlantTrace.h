// The trace file of a run: the plant's temperatures and states every N steps,
// as CSV. A header "time" plus one column per entry of traceColumns() (the
// plant's, then each dwelling type's with its number), then a row at every
// N-th step and after the last step; `time` is the model time at the end of
// the step in seconds from the start of the run, as in the meter file.
// Values are written in their shortest round-trip form.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "runner/PlantState.h"
#include "runner/Simulation.h"

namespace tervalo::runner {

struct TraceColumn {
    std::string name;     // "collectorOutletTemperature", "tank2Node4"
    std::string unit;     // "degC", "kg/s", "-"
    std::string meaning;  // one line for the README and --help
};

// Every column of the trace, in file order.
const std::vector<TraceColumn>& traceColumns();

// The values of one row, in the order of traceColumns().
void traceValues(const PlantSample& sample, std::vector<double>& values);

class PlantTraceObserver : public RunObserver {
public:
    PlantTraceObserver(std::ostream& out, long every) : out_(out), every_(every) {}

    void start(long plannedSteps) override;
    void afterStep(long, const MeterArray&) override {}
    void observePlant(long stepsDone, const PlantView& plant) override;
    void finish(long stepsDone, const MeterArray& meters) override;

private:
    void writeRow(long stepsDone, const PlantSample& sample);

    std::ostream& out_;           // the trace file
    long every_;                  // steps between two rows
    long lastRow_ = 0;            // steps done at the last row written
    PlantSample last_;            // the sample after the latest step
    std::vector<double> values_;  // reused between rows
    std::string line_;            // reused between rows
};

}  // namespace tervalo::runner
