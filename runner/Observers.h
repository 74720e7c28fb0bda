// Observers of a run that keep its results: the meter rows of a meter CSV
// and the meters at the end of every calendar month.
#pragma once

#include <ostream>
#include <utility>
#include <vector>

#include "runner/Calendar.h"
#include "runner/MeterCsv.h"
#include "runner/Simulation.h"

namespace tervalo::runner {

// A meter row every `every` steps, and one after the last step unless that
// step wrote it already; the header at the start.
class MeterRowObserver : public RunObserver {
public:
    MeterRowObserver(std::ostream& out, long every) : writer_(out), every_(every) {}

    void start(long plannedSteps) override;
    void afterStep(long stepsDone, const MeterArray& meters) override {
        if (stepsDone % every_ == 0) {
            writer_.writeRow(stepsDone, meters);
            lastRow_ = stepsDone;
        }
    }
    void finish(long stepsDone, const MeterArray& meters) override;

private:
    MeterCsvWriter writer_;  // the meter file
    long every_;             // steps between two rows
    long lastRow_ = 0;       // steps done at the last row
};

// The meters when each calendar month of the run ends (runner/Calendar.h),
// in the 365-day year or in a weather file's calendar.
class MonthEndObserver : public RunObserver {
public:
    explicit MonthEndObserver(calendar::MonthCalendar months = {}) : months_(std::move(months)) {}

    void start(long plannedSteps) override;
    void afterStep(long stepsDone, const MeterArray& meters) override {
        if (stepsDone == monthEnd_) {
            monthEnds_.push_back(meters);
            monthEnd_ = months_.month(static_cast<long>(monthEnds_.size())).lastStep;
        }
    }

    // Steps done when the month under way ends: afterStep() keeps nothing
    // at any other step, so that a host that reads the meters only for it
    // (the lanes of a sweep) reads them at this step alone.
    long nextMonthEnd() const { return monthEnd_; }
    const std::vector<MeterArray>& monthEnds() const { return monthEnds_; }
    const calendar::MonthCalendar& months() const { return months_; }

private:
    calendar::MonthCalendar months_;     // where the months end
    long monthEnd_ = months_.month(0).lastStep;  // steps done when this month ends
    std::vector<MeterArray> monthEnds_;  // meters at every month's end so far
};

}  // namespace tervalo::runner
