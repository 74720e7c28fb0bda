// The input file of a run: comma-separated values, one row per input step.
//
// The header names the columns: the six inputs in any order (all required),
// optionally "time" (the start of the row in seconds: rows follow one another
// at the input step, which the spacing of times in seconds must equal; a
// time that is no number, such as a date, is not read), any
// parameter by name, which then takes the row's value from that row on, and
// the detail columns of "tervalo weather --detail", which are ignored; an
// empty parameter field leaves the parameter as it was. Every input field
// must be a finite number. Blank lines are skipped, and so is a UTF-8
// byte-order mark before the header; a line is at most 1 MiB.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/InputTable.h"
#include "runner/ParameterSettings.h"
#include "runner/Status.h"
#include "runner/Text.h"

namespace tervalo::runner {

inline constexpr std::string_view timeColumnName = "time";

// The sun and the horizontal irradiance that a weather file's input CSV may
// carry beside the inputs, for the reader's eye only.
inline constexpr std::string_view inputDetailColumns[] = {
    "sunZenith",          // topocentric zenith with refraction, degrees
    "sunAzimuth",         // degrees east of north
    "globalHorizontal",   // W/m2
    "diffuseHorizontal",  // W/m2
    "beamNormal",         // W/m2
};

// The header that writers of input CSV put first: "time" and the inputs in
// table order, without the line break.
void inputCsvHeader(std::string& line);

// One row of input CSV: the time in s and each input in table order as a
// round-trip double, without the line break.
void inputCsvRow(std::string& line, long seconds, const ExternalInputs& inputs);

struct InputColumn {
    enum class Kind { input, parameter, time, ignored };

    Kind kind = Kind::time;                    // what the column carries
    std::string_view name;                     // as the header names it
    double ExternalInputs::*input = nullptr;   // the input field, for an input column
    const ParameterInfo* parameter = nullptr;  // the parameter, for a parameter column
};

struct InputRow {
    ExternalInputs inputs{};                   // the six inputs of the row
    std::vector<ParameterSetting> settings;    // parameter columns with a value in this row
    std::optional<double> time;                // the time column's value, s; empty without one or a number
    long line = 0;                             // line number in the file, the header being 1
};

class InputCsvReader {
public:
    // `sourceName` names the file in messages ("weather.csv", "standard input").
    InputCsvReader(std::istream& stream, std::string sourceName);

    // Reads and checks the header; the first call before any row.
    Status readHeader();

    // The next data row; false at the end of the file, or on a bad row, in
    // which case `status` tells why.
    bool readRow(InputRow& row, Status& status);

    const std::vector<InputColumn>& columns() const { return columns_; }
    long rowCount() const { return rowCount_; }  // data rows read so far

private:
    // The next line that is not blank; false at the end.
    bool nextLine(Status& status);
    std::string where() const;  // "name:line"

    LineReader lines_;                      // the file being read, line by line
    std::string sourceName_;                // how messages name it
    std::string header_;                    // the header line, which the column names point into
    std::string_view line_;                 // the line being read, in lines_
    long lineNumber_ = 0;                   // of line_
    long rowCount_ = 0;                     // data rows read
    std::vector<InputColumn> columns_;      // in file order
    std::vector<std::string_view> fields_;  // the fields of line_
};

}  // namespace tervalo::runner
