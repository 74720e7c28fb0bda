// The input sources of a run: an input CSV and the built-in reference year.
#pragma once

#include <istream>
#include <optional>
#include <string>

#include "runner/InputCsv.h"
#include "runner/ReferenceYear.h"
#include "runner/Simulation.h"

namespace tervalo::runner {

// The rows of an input CSV (runner/InputCsv.h), each held for `stepsPerRow`
// steps; its parameter columns become the rows' parameter changes. A file
// with a header but no row is bad input, and so is a time column whose rows
// are not `stepsPerRow` steps apart: the message gives the spacing to use.
class CsvSource : public InputSource {
public:
    // `sourceName` names the file in messages ("weather.csv", "standard input").
    CsvSource(std::istream& stream, std::string sourceName, long stepsPerRow);

    Status open() override;
    bool next(SourceRow& row, Status& status) override;
    std::string where() const override;

private:
    InputCsvReader reader_;  // the file being read
    std::string name_;       // how messages name it
    long stepsPerRow_;       // steps each row lasts
    InputRow row_;           // the row being read
    std::optional<double> previousTime_;  // the time column of the row before, s
};

// `steps` steps of the reference year from 00:00 on 1 January, repeating
// the year past its end.
class ReferenceYearSource : public InputSource {
public:
    ReferenceYearSource(const ReferenceYear& year, long steps) : year_(year), steps_(steps) {}

    bool next(SourceRow& row, Status& status) override;
    long plannedSteps() const override { return steps_; }

private:
    const ReferenceYear& year_;  // the year, computed once
    long steps_;                 // steps to yield
    long step_ = 0;              // the next step
};

}  // namespace tervalo::runner
