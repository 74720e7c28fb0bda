#include "runner/InputCsv.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "runner/Text.h"

namespace tervalo::runner {

void inputCsvHeader(std::string& line) {
    line = timeColumnName;
    for (const InputInfo& input : inputTable) {
        line += ',';
        line += input.name;
    }
}

void inputCsvRow(std::string& line, long seconds, const ExternalInputs& inputs) {
    line = std::to_string(seconds);
    for (const InputInfo& input : inputTable) {
        line += ',';
        appendRoundTrip(line, inputs.*input.field);
    }
}

namespace {

// Every name a column may have, for the nearest-name suggestion.
std::vector<std::string_view> columnNames() {
    std::vector<std::string_view> names(inputNames.begin(), inputNames.end());
    names.push_back(timeColumnName);
    names.insert(names.end(), std::begin(inputDetailColumns), std::end(inputDetailColumns));
    names.insert(names.end(), parameterNames.begin(), parameterNames.end());
    return names;
}

}  // namespace

InputCsvReader::InputCsvReader(std::istream& stream, std::string sourceName)
    : lines_(stream), sourceName_(std::move(sourceName)) {}

std::string InputCsvReader::where() const {
    return sourceName_ + ":" + std::to_string(lineNumber_);
}

bool InputCsvReader::nextLine(Status& status) {
    for (;;) {
        const LineReader::Result result = lines_.next(line_);
        lineNumber_ = lines_.lineNumber();
        if (result == LineReader::Result::end) {
            break;
        }
        if (result == LineReader::Result::tooLong) {
            status = Status::badInput(sourceName_ + ": " + lineTooLongMessage(lineNumber_));
            return false;
        }
        if (!trim(line_).empty()) {
            return true;
        }
    }
    if (lines_.bad()) {
        status = Status::fileFailure("cannot read " + sourceName_);
    }
    return false;
}

Status InputCsvReader::readHeader() {
    Status status;
    if (!nextLine(status)) {
        return status.ok() ? Status::badInput(sourceName_ + " is empty") : status;
    }
    header_ = line_;
    splitCsvLine(header_, fields_);
    columns_.clear();
    // A header without a single input or time column is another kind of
    // file, most often a weather file given where the inputs are expected.
    if (std::none_of(fields_.begin(), fields_.end(), [](std::string_view name) {
            return name == timeColumnName || findInput(name) != nullptr;
        })) {
        return Status::badInput(where() + ": the header names none of the six inputs, so this is no "
                                          "input CSV (an EPW or TMY3 weather file goes with --weather)");
    }
    std::vector<std::string_view> seen;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const std::string_view name = fields_[i];
        const std::string column = "column " + std::to_string(i + 1);
        if (name.empty()) {
            return Status::badInput(where() + ": " + column + " has no name");
        }
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
            return Status::badInput(where() + ": " + column + ": column '" + abbreviate(name) +
                                    "' appears twice");
        }
        seen.push_back(name);
        InputColumn entry;
        entry.name = name;
        if (name == timeColumnName) {
            entry.kind = InputColumn::Kind::time;
        } else if (std::find(std::begin(inputDetailColumns), std::end(inputDetailColumns), name) !=
                   std::end(inputDetailColumns)) {
            entry.kind = InputColumn::Kind::ignored;
        } else if (const InputInfo* input = findInput(name)) {
            entry.kind = InputColumn::Kind::input;
            entry.input = input->field;
        } else if (const ParameterInfo* parameter = findParameter(name)) {
            entry.kind = InputColumn::Kind::parameter;
            entry.parameter = parameter;
        } else {
            return Status::badInput(where() + ": " + column + ": unknown column '" +
                                    abbreviate(name) + "'" + didYouMean(name, columnNames()));
        }
        columns_.push_back(entry);
    }
    std::string missing;
    for (std::string_view input : inputNames) {
        if (std::find(seen.begin(), seen.end(), input) == seen.end()) {
            if (!missing.empty()) {
                missing += ", ";
            }
            missing += input;
        }
    }
    if (!missing.empty()) {
        return Status::badInput(where() + ": missing input column" +
                                (missing.find(',') != std::string::npos ? "s " : " ") + missing);
    }
    return Status::success();
}

bool InputCsvReader::readRow(InputRow& row, Status& status) {
    status = Status::success();
    if (!nextLine(status)) {
        return false;
    }
    splitCsvLine(line_, fields_);
    if (fields_.size() != columns_.size()) {
        status = Status::badInput(where() + ": " + std::to_string(fields_.size()) +
                                  " fields, but the header names " +
                                  std::to_string(columns_.size()) + " columns");
        return false;
    }
    row.settings.clear();
    row.time.reset();
    row.line = lineNumber_;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const InputColumn& column = columns_[i];
        if (column.kind == InputColumn::Kind::ignored ||
            (column.kind == InputColumn::Kind::parameter && fields_[i].empty())) {
            continue;
        }
        if (column.kind == InputColumn::Kind::time) {
            // Seconds are checked against the input step; a time written
            // otherwise (a date) is left to the reader's eye.
            row.time = parseFiniteNumber(fields_[i]);
            continue;
        }
        const std::optional<double> value = parseFiniteNumber(fields_[i]);
        if (!value) {
            status = Status::badInput(where() + ": column " + std::to_string(i + 1) + " (" +
                                      std::string(column.name) + "): '" +
                                      abbreviate(fields_[i]) + "' is not a finite number");
            return false;
        }
        if (column.kind == InputColumn::Kind::input) {
            row.inputs.*column.input = *value;
        } else {
            row.settings.push_back({column.parameter, *value});
        }
    }
    ++rowCount_;
    return true;
}

}  // namespace tervalo::runner
