// The meter file of a run: a header "time" plus the 33 channel names, then
// rows of the cumulative meters, kWh (irradiationPerArea in kWh/m2). `time`
// is the model time at the end of the row's last step, in seconds from the
// start of the run, so the row at time t holds the energy of everything up
// to t. Values are written in their shortest round-trip form.
#pragma once

#include <ostream>
#include <string>

#include "model/EnergyMeters.h"

namespace tervalo::runner {

class MeterCsvWriter {
public:
    explicit MeterCsvWriter(std::ostream& out) : out_(out) {}

    void writeHeader();

    // The meters after `stepsDone` steps of the run.
    void writeRow(long stepsDone, const MeterArray& meters);

private:
    std::ostream& out_;  // the meter file
    std::string line_;   // reused between rows
};

}  // namespace tervalo::runner
