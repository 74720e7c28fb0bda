#include "runner/Observers.h"

namespace tervalo::runner {

void MeterRowObserver::start(long) {
    writer_.writeHeader();
    lastRow_ = 0;
}

void MeterRowObserver::finish(long stepsDone, const MeterArray& meters) {
    if (lastRow_ != stepsDone) {
        writer_.writeRow(stepsDone, meters);
    }
}

void MonthEndObserver::start(long) {
    monthEnd_ = months_.month(0).lastStep;
    monthEnds_.clear();
}

}  // namespace tervalo::runner
