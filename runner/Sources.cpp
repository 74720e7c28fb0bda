#include "runner/Sources.h"

#include <cmath>
#include <utility>

#include "core/Step.h"
#include "runner/Text.h"

namespace tervalo::runner {

CsvSource::CsvSource(std::istream& stream, std::string sourceName, long stepsPerRow)
    : reader_(stream, sourceName), name_(std::move(sourceName)), stepsPerRow_(stepsPerRow) {}

Status CsvSource::open() {
    previousTime_.reset();
    return reader_.readHeader();
}

bool CsvSource::next(SourceRow& row, Status& status) {
    if (!reader_.readRow(row_, status)) {
        if (status.ok() && reader_.rowCount() == 0) {
            status = Status::badInput(name_ + " has a header but no data rows");
        }
        return false;
    }
    if (row_.time) {
        if (previousTime_) {
            const double spacing = *row_.time - *previousTime_;
            const double rowSeconds = static_cast<double>(stepsPerRow_ * stepSeconds);
            if (spacing != rowSeconds) {
                const bool usable = spacing > 0.0 && std::fmod(spacing, static_cast<double>(stepSeconds)) == 0.0;
                status = Status::badInput(
                    where() + "time: " + roundTrip(spacing) + " s after the row before, but each row lasts " +
                    roundTrip(rowSeconds) + " s (--input-step " + roundTrip(rowSeconds) + "); " +
                    (usable ? "use --input-step " + roundTrip(spacing)
                            : std::string("the time column must advance by one positive multiple of 60 s")));
                return false;
            }
        }
        previousTime_ = row_.time;
    }
    row.inputs = row_.inputs;
    row.changes.assign(row_.settings.begin(), row_.settings.end());
    row.steps = stepsPerRow_;
    return true;
}

std::string CsvSource::where() const { return name_ + ":" + std::to_string(row_.line) + ": "; }

bool ReferenceYearSource::next(SourceRow& row, Status& status) {
    status = Status::success();
    if (step_ >= steps_) {
        return false;
    }
    row.inputs = year_.inputsAt(step_ % ReferenceYear::stepCount);
    row.changes.clear();
    row.steps = 1;
    ++step_;
    return true;
}

}  // namespace tervalo::runner
