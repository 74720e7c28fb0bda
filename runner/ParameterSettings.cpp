#include "runner/ParameterSettings.h"

#include <algorithm>
#include <fstream>
#include <istream>

#include "runner/InputFile.h"
#include "runner/Text.h"

namespace tervalo::runner {

namespace {

constexpr char commentMark = '#';

// The setting of "name = value" (or "name=value"), or the reason why not.
Status parseAssignment(std::string_view text, ParameterSetting& setting) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return Status::badInput("expected 'name = value', got '" + abbreviate(trim(text)) + "'");
    }
    const std::string_view name = trim(text.substr(0, equals));
    const std::string_view valueText = trim(text.substr(equals + 1));
    const ParameterInfo* parameter = findParameter(name);
    if (parameter == nullptr) {
        return Status::badInput(unknownParameterMessage(name));
    }
    const std::optional<double> value = parseFiniteNumber(valueText);
    if (!value) {
        return Status::badInput("value of " + std::string(name) + ": '" + abbreviate(valueText) +
                                "' is not a finite number");
    }
    setting = {parameter, *value};
    return Status::success();
}

}  // namespace

const InputInfo* findInput(std::string_view name) {
    for (const InputInfo& row : inputTable) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

std::string_view parameterName(double Parameters::*field) {
    for (const ParameterInfo& row : parameterTable) {
        if (row.field == field) {
            return row.name;
        }
    }
    return {};
}

std::string unknownParameterMessage(std::string_view name) {
    return "unknown parameter '" + abbreviate(name) + "'" + didYouMean(name, parameterNames);
}

Status parseSetting(std::string_view text, ParameterSetting& setting) {
    Status status = parseAssignment(text, setting);
    if (!status.ok()) {
        status.message = "--set " + abbreviate(text) + ": " + status.message;
    }
    return status;
}

Status readParameterFile(std::istream& stream, std::string_view sourceName,
                         std::vector<ParameterSetting>& settings,
                         std::span<const std::string_view> hostNames,
                         std::vector<NamedText>* hostLines) {
    LineReader lines(stream);
    std::string_view line;
    for (LineReader::Result result; (result = lines.next(line)) != LineReader::Result::end;) {
        const long lineNumber = lines.lineNumber();
        if (result == LineReader::Result::tooLong) {
            return Status::badInput(std::string(sourceName) + ": " + lineTooLongMessage(lineNumber));
        }
        std::string_view text = trim(line.substr(0, line.find(commentMark)));
        if (text.empty()) {
            continue;
        }
        const std::string where = std::string(sourceName) + ":" + std::to_string(lineNumber) + ": ";
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos && hostLines != nullptr) {
            const std::string_view name = trim(text.substr(0, equals));
            if (std::find(hostNames.begin(), hostNames.end(), name) != hostNames.end()) {
                hostLines->push_back(
                    {std::string(name), std::string(trim(text.substr(equals + 1))), where});
                continue;
            }
        }
        ParameterSetting setting;
        Status status = parseAssignment(text, setting);
        if (!status.ok()) {
            status.message = where + status.message;
            return status;
        }
        settings.push_back(setting);
    }
    if (lines.bad()) {
        return Status::fileFailure("cannot read " + std::string(sourceName));
    }
    return Status::success();
}

Status loadParameterFile(const std::string& path, std::vector<ParameterSetting>& settings,
                         std::span<const std::string_view> hostNames,
                         std::vector<NamedText>* hostLines) {
    std::ifstream file;
    Status status = openInputFile(path, file);
    if (!status.ok()) {
        return status;
    }
    return readParameterFile(file, path, settings, hostNames, hostLines);
}

void applySettings(std::span<const ParameterSetting> settings, Parameters& parameters) {
    for (const ParameterSetting& setting : settings) {
        parameters.*(setting.parameter->field) = setting.value;
    }
}

}  // namespace tervalo::runner
