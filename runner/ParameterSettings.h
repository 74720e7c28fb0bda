// Parameter values given by name: "--set name=value" on the command line,
// "name = value" lines of a parameter file, and the parameter columns of an
// input file. Names are those of the parameter table; a misspelt name is
// answered with the nearest one.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/InputTable.h"
#include "model/ParameterTable.h"
#include "runner/Status.h"

namespace tervalo::runner {

struct ParameterSetting {
    const ParameterInfo* parameter = nullptr;  // the table row of the parameter
    double value = 0.0;                        // the value to write, in the parameter's unit
};

// The names of the 80 parameters and of the 6 inputs, in record order.
inline constexpr std::array<std::string_view, parameterCount> parameterNames = [] {
    std::array<std::string_view, parameterCount> names{};
    for (std::size_t i = 0; i < parameterCount; ++i) {
        names[i] = parameterTable[i].name;
    }
    return names;
}();
inline constexpr std::array<std::string_view, inputCount> inputNames = [] {
    std::array<std::string_view, inputCount> names{};
    for (std::size_t i = 0; i < inputCount; ++i) {
        names[i] = inputTable[i].name;
    }
    return names;
}();

// The table row of the input called `name`, or null.
const InputInfo* findInput(std::string_view name);

// The name of the parameter stored in `field`.
std::string_view parameterName(double Parameters::*field);

// "unknown parameter 'x'; did you mean 'y'?"
std::string unknownParameterMessage(std::string_view name);

// One "name=value" of the command line.
Status parseSetting(std::string_view text, ParameterSetting& setting);

// A line of a parameter file that names no parameter but something the
// host reads itself ("dwellings = 8,8,6,2"), kept as text.
struct NamedText {
    std::string name;   // the name before '='
    std::string value;  // the text after it, trimmed
    std::string where;  // "plant.params:4: ", the prefix of a message about it
};

// The "name = value" lines of a parameter file; '#' starts a comment, blank
// lines are skipped, a later line for the same name wins. `sourceName`
// prefixes every message ("plant.params:4: ..."). Lines named in
// `hostNames` go to `hostLines` instead of `settings`.
Status readParameterFile(std::istream& stream, std::string_view sourceName,
                         std::vector<ParameterSetting>& settings,
                         std::span<const std::string_view> hostNames = {},
                         std::vector<NamedText>* hostLines = nullptr);

// Opens `path` and reads it as a parameter file.
Status loadParameterFile(const std::string& path, std::vector<ParameterSetting>& settings,
                         std::span<const std::string_view> hostNames = {},
                         std::vector<NamedText>* hostLines = nullptr);

// Writes every setting into `parameters`, in order.
void applySettings(std::span<const ParameterSetting> settings, Parameters& parameters);

}  // namespace tervalo::runner
