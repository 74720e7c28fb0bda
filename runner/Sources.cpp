#include "runner/Sources.h"

#include <utility>

namespace tervalo::runner {

CsvSource::CsvSource(std::istream& stream, std::string sourceName, long stepsPerRow)
    : reader_(stream, sourceName), name_(std::move(sourceName)), stepsPerRow_(stepsPerRow) {}

Status CsvSource::open() { return reader_.readHeader(); }

bool CsvSource::next(SourceRow& row, Status& status) {
    if (!reader_.readRow(row_, status)) {
        if (status.ok() && reader_.rowCount() == 0) {
            status = Status::badInput(name_ + " has a header but no data rows");
        }
        return false;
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
