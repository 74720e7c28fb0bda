// Pinned whole-run scenarios: a scenario file of actions and the meters
// expected after every step, kept in tests/data/scenarios/.
//
// NAME.scenario.csv, one action a line ('#' starts a comment line):
//   actions,irradianceTotal,...,buildingDrawFlow   the header: the six inputs in record order
//   initialize                                     starts a run; the parameters are kept
//   set,NAME,VALUE                                 writes one parameter, by name, before the next step
//   step,V1,V2,V3,V4,V5,V6                         writes the six inputs and advances by one step
// Values are decimal and read back to the same bits (shortest round trip;
// "nan" for a missing value).
//
// NAME.expected.csv: a header "step" and the 33 meter names in channel
// order, then one row per step action of the scenario, numbered from 1
// through the whole file, each meter as the 16 hexadecimal digits of its
// IEEE 754 bit pattern.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/EnergyMeters.h"
#include "model/InputTable.h"
#include "model/Model.h"
#include "model/ParameterTable.h"
#include "model/Tervalo.h"

namespace tervalo::testing {

struct ScenarioAction {
    enum class Kind { initialize, setParameter, step };
    Kind kind = Kind::step;
    int line = 0;                          // line in the scenario file, from 1
    double Parameters::*field = nullptr;   // the parameter a set action writes
    double value = 0.0;                    // the value it writes
    ExternalInputs inputs{};               // the inputs of a step action
};

using ScenarioActions = std::vector<ScenarioAction>;
using MeterBits = std::array<std::uint64_t, meterCount>;  // the meters' bit patterns after one step

// The records and entry points of one model, however a host reaches them.
struct ScenarioHost {
    Parameters* parameters = nullptr;
    ExternalInputs* inputs = nullptr;
    ExternalOutputs* outputs = nullptr;
    void (*initialize)(void* context) = nullptr;
    void (*step)(void* context) = nullptr;
    void* context = nullptr;
};

namespace scenario_detail {

inline std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

inline std::string where(const std::filesystem::path& file, int line) {
    return file.string() + ":" + std::to_string(line) + ": ";
}

inline double parseValue(std::string_view text, const std::filesystem::path& file, int line) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        throw std::runtime_error(where(file, line) + "not a number: '" + std::string(text) + "'");
    }
    return value;
}

inline std::vector<std::string> readLines(const std::filesystem::path& file) {
    std::ifstream stream(file);
    if (!stream) {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace scenario_detail

// The shortest decimal that reads back to the same bits.
inline std::string formatValue(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

inline std::string formatBits(std::uint64_t pattern) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(pattern));
    return buffer;
}

inline std::string actionsHeader() {
    std::string header = "actions";
    for (const InputInfo& input : inputTable) {
        header += ",";
        header += input.name;
    }
    return header;
}

inline std::string expectedHeader() {
    std::string header = "step";
    for (const OutputChannelInfo& channel : outputChannelTable) {
        header += ",";
        header += channel.name;
    }
    return header;
}

// Reads a scenario file; an error names the file, the line and the field.
inline ScenarioActions readScenario(const std::filesystem::path& file) {
    using namespace scenario_detail;
    const std::vector<std::string> lines = readLines(file);
    ScenarioActions actions;
    bool headerSeen = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const int line = static_cast<int>(index) + 1;
        const std::string_view text = lines[index];
        if (text.empty() || text.front() == '#') {
            continue;
        }
        if (!headerSeen) {
            if (text != actionsHeader()) {
                throw std::runtime_error(where(file, line) + "expected the header '" +
                                         actionsHeader() + "'");
            }
            headerSeen = true;
            continue;
        }
        const std::vector<std::string_view> fields = splitFields(text);
        ScenarioAction action;
        action.line = line;
        if (fields[0] == "initialize" && fields.size() == 1) {
            action.kind = ScenarioAction::Kind::initialize;
        } else if (fields[0] == "set" && fields.size() == 3) {
            const ParameterInfo* parameter = findParameter(fields[1]);
            if (parameter == nullptr) {
                throw std::runtime_error(where(file, line) + "unknown parameter '" +
                                         std::string(fields[1]) + "'");
            }
            action.kind = ScenarioAction::Kind::setParameter;
            action.field = parameter->field;
            action.value = parseValue(fields[2], file, line);
        } else if (fields[0] == "step" && fields.size() == 1 + inputCount) {
            action.kind = ScenarioAction::Kind::step;
            for (std::size_t i = 0; i < inputCount; ++i) {
                action.inputs.*inputTable[i].field = parseValue(fields[1 + i], file, line);
            }
        } else {
            throw std::runtime_error(where(file, line) +
                                     "expected 'initialize', 'set,NAME,VALUE' or 'step' and " +
                                     std::to_string(inputCount) + " inputs");
        }
        actions.push_back(action);
    }
    if (!headerSeen) {
        throw std::runtime_error(file.string() + ": no header");
    }
    return actions;
}

// Reads the expected meters; the header must name the meters in channel order.
inline std::vector<MeterBits> readExpected(const std::filesystem::path& file) {
    using namespace scenario_detail;
    const std::vector<std::string> lines = readLines(file);
    if (lines.empty() || lines[0] != expectedHeader()) {
        throw std::runtime_error(where(file, 1) + "expected the header '" + expectedHeader() + "'");
    }
    std::vector<MeterBits> rows;
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const int line = static_cast<int>(index) + 1;
        const std::vector<std::string_view> fields = splitFields(lines[index]);
        if (fields.size() != 1 + meterCount || fields[0] != std::to_string(rows.size() + 1)) {
            throw std::runtime_error(where(file, line) + "expected step " +
                                     std::to_string(rows.size() + 1) + " and " +
                                     std::to_string(meterCount) + " meters");
        }
        MeterBits row{};
        for (std::size_t channel = 0; channel < meterCount; ++channel) {
            const std::string_view digits = fields[1 + channel];
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), row[channel], 16);
            if (digits.size() != 16 || error != std::errc{} || end != digits.data() + digits.size()) {
                throw std::runtime_error(where(file, line) + outputChannelTable[channel].name.data() +
                                         ": expected 16 hexadecimal digits");
            }
        }
        rows.push_back(row);
    }
    return rows;
}

inline void writeExpected(const std::filesystem::path& file, const std::vector<MeterBits>& rows) {
    std::ofstream stream(file, std::ios::binary);
    stream << expectedHeader() << '\n';
    for (std::size_t step = 0; step < rows.size(); ++step) {
        stream << (step + 1);
        for (const std::uint64_t pattern : rows[step]) {
            stream << ',' << formatBits(pattern);
        }
        stream << '\n';
    }
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// Plays the actions on a host and returns the meters after every step.
inline std::vector<MeterBits> replayScenario(const ScenarioActions& actions, const ScenarioHost& host) {
    std::vector<MeterBits> rows;
    for (const ScenarioAction& action : actions) {
        switch (action.kind) {
        case ScenarioAction::Kind::initialize:
            host.initialize(host.context);
            break;
        case ScenarioAction::Kind::setParameter:
            host.parameters->*action.field = action.value;
            break;
        case ScenarioAction::Kind::step: {
            *host.inputs = action.inputs;
            host.step(host.context);
            MeterBits row{};
            for (std::size_t channel = 0; channel < meterCount; ++channel) {
                row[channel] = std::bit_cast<std::uint64_t>(host.outputs->*outputChannelTable[channel].field);
            }
            rows.push_back(row);
            break;
        }
        }
    }
    return rows;
}

// The same through a ModelInstance of its own.
inline std::vector<MeterBits> replayOnModelInstance(const ScenarioActions& actions) {
    ModelInstance instance;
    const ScenarioHost host{
        .parameters = &instance.parameters,
        .inputs = &instance.inputs,
        .outputs = &instance.outputs,
        .initialize = [](void* context) { static_cast<ModelInstance*>(context)->model.initialize(); },
        .step = [](void* context) { static_cast<ModelInstance*>(context)->model.step(); },
        .context = &instance,
    };
    return replayScenario(actions, host);
}

}  // namespace tervalo::testing
