// Writes the model description of the co-simulation unit, modelDescription.xml,
// from the unit's variables, which come from the model's tables. Run by the
// build; its schema is that of the FMI 2.0 standard (Modelica Association,
// 2014: the description schema of sections 2.2 and 4.3).
//
// Usage: DescribeModel OUTPUT VERSION DATE
//        DescribeModel --variables OUTPUT
//   OUTPUT       the file to write
//   VERSION      the model's version
//   DATE         generation date and time, e.g. 2026-12-24T04:00:00Z
//   --variables  the README's table of the variables instead, in Markdown
// Exit status 0, or 1 when a unit of the tables has no definition below or
// the file cannot be written.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "fmu/Variables.h"

namespace tervalo::fmu {
namespace {

// A unit of the tables in SI base units: value in base units =
// factor * value + offset.
struct UnitDefinition {
    std::string_view name;
    int kg, m, s, K, rad;
    double factor;
    double offset;
};

inline constexpr double hoursToSeconds = 3600.0;

inline constexpr UnitDefinition unitDefinitions[] = {
    {"W/m2", 1, 0, -3, 0, 0, 1.0, 0.0},
    {"degrees", 0, 0, 0, 0, 1, 0.017453292519943295, 0.0},  // pi/180 rad
    {"degC", 0, 0, 0, 1, 0, 1.0, 273.15},
    {"l/h", 0, 3, -1, 0, 0, 0.001 / hoursToSeconds, 0.0},
    {"kWh", 1, 2, -2, 0, 0, 1000.0 * hoursToSeconds, 0.0},
    {"kWh/m2", 1, 0, -2, 0, 0, 1000.0 * hoursToSeconds, 0.0},
    {"J/(m2 K)", 1, 0, -2, -1, 0, 1.0, 0.0},
    {"kg/(h m2)", 1, -2, -1, 0, 0, 1.0 / hoursToSeconds, 0.0},
    {"m", 0, 1, 0, 0, 0, 1.0, 0.0},
    {"m2", 0, 2, 0, 0, 0, 1.0, 0.0},
    {"m3", 0, 3, 0, 0, 0, 1.0, 0.0},
    {"W", 1, 2, -3, 0, 0, 1.0, 0.0},
    {"W/K", 1, 2, -3, -1, 0, 1.0, 0.0},
    {"W/(m2 K)", 1, 0, -3, -1, 0, 1.0, 0.0},
    {"W/(m2 K2)", 1, 0, -3, -2, 0, 1.0, 0.0},
    {"W/(m K)", 1, 1, -3, -1, 0, 1.0, 0.0},
    {"J/(kg K)", 0, 2, -2, -1, 0, 1.0, 0.0},
    {"s", 0, 0, 1, 0, 0, 1.0, 0.0},
};

inline constexpr std::string_view dimensionless = "-";

const UnitDefinition* findUnit(std::string_view name) {
    for (const UnitDefinition& unit : unitDefinitions) {
        if (unit.name == name) {
            return &unit;
        }
    }
    return nullptr;
}

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// The shortest text that reads back as the same double.
std::string exact(double value) {
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void writeBaseUnit(std::ostream& out, const UnitDefinition& unit) {
    out << "    <Unit name=\"" << escaped(unit.name) << "\">\n      <BaseUnit";
    const std::pair<const char*, int> exponents[] = {
        {"kg", unit.kg}, {"m", unit.m}, {"s", unit.s}, {"K", unit.K}, {"rad", unit.rad}};
    for (const auto& [name, exponent] : exponents) {
        if (exponent != 0) {
            out << ' ' << name << "=\"" << exponent << '"';
        }
    }
    if (unit.factor != 1.0) {
        out << " factor=\"" << exact(unit.factor) << '"';
    }
    if (unit.offset != 0.0) {
        out << " offset=\"" << exact(unit.offset) << '"';
    }
    out << "/>\n    </Unit>\n";
}

const char* causalityName(Causality causality) {
    switch (causality) {
    case Causality::parameter: return "parameter";
    case Causality::input: return "input";
    case Causality::output: return "output";
    }
    return "";
}

bool describe(std::ostream& out, std::string_view version, std::string_view date) {
    std::set<std::string_view> used;
    for (const Variable& v : variables) {
        if (v.unit == dimensionless) {
            continue;
        }
        if (findUnit(v.unit) == nullptr) {
            std::fprintf(stderr, "DescribeModel: %.*s: unit '%.*s' has no definition in SI base units\n",
                         static_cast<int>(v.name.size()), v.name.data(),
                         static_cast<int>(v.unit.size()), v.unit.data());
            return false;
        }
        used.insert(v.unit);
    }

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<fmiModelDescription\n"
        << "  fmiVersion=\"2.0\"\n"
        << "  modelName=\"Tervalo\"\n"
        << "  guid=\"" << guid << "\"\n"
        << "  description=\"Solar hot-water plant of a residential building: collector field, "
           "solar loop, pump control and four dwelling types with stratified tanks; "
           "fixed step of 60 s\"\n"
        << "  version=\"" << escaped(version) << "\"\n"
        << "  generationTool=\"Tervalo DescribeModel " << escaped(version) << "\"\n"
        << "  generationDateAndTime=\"" << escaped(date) << "\"\n"
        << "  variableNamingConvention=\"flat\"\n"
        << "  numberOfEventIndicators=\"0\">\n\n";

    // Steps are whole multiples of 60 s; inputs are held over a step.
    out << "  <CoSimulation\n"
        << "    modelIdentifier=\"Tervalo\"\n"
        << "    needsExecutionTool=\"false\"\n"
        << "    canHandleVariableCommunicationStepSize=\"true\"\n"
        << "    canInterpolateInputs=\"false\"\n"
        << "    maxOutputDerivativeOrder=\"0\"\n"
        << "    canRunAsynchronuously=\"false\"\n"
        << "    canBeInstantiatedOnlyOncePerProcess=\"false\"\n"
        << "    canNotUseMemoryManagementFunctions=\"true\"\n"
        << "    canGetAndSetFMUstate=\"true\"\n"
        << "    canSerializeFMUstate=\"true\"\n"
        << "    providesDirectionalDerivative=\"false\"/>\n\n";

    out << "  <UnitDefinitions>\n";
    for (const UnitDefinition& unit : unitDefinitions) {
        if (used.count(unit.name) != 0) {
            writeBaseUnit(out, unit);
        }
    }
    out << "  </UnitDefinitions>\n\n";

    out << "  <LogCategories>\n"
        << "    <Category name=\"logStatusError\" description=\"calls that the unit refuses, "
           "with the reason\"/>\n"
        << "  </LogCategories>\n\n";

    out << "  <DefaultExperiment startTime=\"0\" stopTime=\"86400\" stepSize=\"60\"/>\n\n";

    out << "  <ModelVariables>\n";
    std::size_t index = 0;
    for (const Variable& v : variables) {
        ++index;
        out << "    <!-- " << index << " -->\n"
            << "    <ScalarVariable name=\"" << escaped(v.name) << "\" valueReference=\""
            << v.valueReference << "\" description=\"" << escaped(v.meaning) << "\" causality=\""
            << causalityName(v.causality) << "\" variability=\"";
        switch (v.causality) {
        case Causality::parameter: out << "tunable\" initial=\"exact\">\n"; break;
        case Causality::input: out << "continuous\">\n"; break;
        case Causality::output: out << "discrete\" initial=\"calculated\">\n"; break;
        }
        out << "      <Real";
        if (v.unit != dimensionless) {
            out << " unit=\"" << escaped(v.unit) << '"';
        }
        if (v.causality != Causality::output) {
            out << " start=\"" << exact(v.start) << '"';
        }
        out << "/>\n    </ScalarVariable>\n";
    }
    out << "  </ModelVariables>\n\n";

    // The meters after a step depend on the inputs of the steps before it,
    // not on the inputs just set: no direct feedthrough.
    out << "  <ModelStructure>\n    <Outputs>\n";
    for (std::size_t i = 0; i < variableCount; ++i) {
        if (variables[i].causality == Causality::output) {
            out << "      <Unknown index=\"" << i + 1 << "\" dependencies=\"\"/>\n";
        }
    }
    out << "    </Outputs>\n    <InitialUnknowns>\n";
    for (std::size_t i = 0; i < variableCount; ++i) {
        if (variables[i].causality == Causality::output) {
            out << "      <Unknown index=\"" << i + 1 << "\" dependencies=\"\"/>\n";
        }
    }
    out << "    </InitialUnknowns>\n  </ModelStructure>\n\n"
        << "</fmiModelDescription>\n";
    return true;
}

// The README's table: one row per variable, in the description's order.
bool listVariables(std::ostream& out) {
    out << "| Value reference | Name | Causality | Unit | Start | Description |\n"
        << "|---:|---|---|---|---:|---|\n";
    for (const Variable& v : variables) {
        out << "| " << v.valueReference << " | `" << v.name << "` | " << causalityName(v.causality)
            << " | " << v.unit << " | " << (v.causality == Causality::output ? "" : exact(v.start))
            << " | " << v.meaning << " |\n";
    }
    return true;
}

}  // namespace
}  // namespace tervalo::fmu

int main(int argc, char** argv) {
    const bool table = argc == 3 && std::string_view(argv[1]) == "--variables";
    if (argc != 4 && !table) {
        std::fputs("usage: DescribeModel OUTPUT VERSION DATE | DescribeModel --variables OUTPUT\n", stderr);
        return 1;
    }
    if (table) {
        ++argv;
    }
    std::ostringstream text;
    if (!(table ? tervalo::fmu::listVariables(text) : tervalo::fmu::describe(text, argv[2], argv[3]))) {
        return 1;
    }
    std::ofstream file(argv[1], std::ios::binary);
    file << text.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "DescribeModel: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
