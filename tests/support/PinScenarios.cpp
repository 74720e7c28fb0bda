// Writes the pinned scenarios' expected meters from the current model:
//
//   tervaloPinScenarios DIR               NAME.expected.csv for every case, from
//                                         the NAME.scenario.csv already in DIR
//   tervaloPinScenarios --scenarios DIR   first writes NAME.scenario.csv afresh
//                                         from the case table below
//   tervaloPinScenarios --flat DIR OUT    writes OUT/NAME.actions, the scenario in
//                                         the flat form of the C scenario host
//                                         (tests/windows/hosts/ScenarioHost.c)
//
// Run through scripts/regenerate-scenarios.sh, only when a change is meant
// to move the numbers.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/ReferenceYear.h"
#include "support/PinnedScenario.h"

namespace tervalo::testing {
namespace {

constexpr long minutesPerDay = tervalo::minutesPerDay;

struct Setting {
    std::string_view name;  // parameter name
    double value;           // value written
};

// A stretch of the reference year: `steps` steps from `firstStep` on, with
// settings written before given steps of the stretch and all six inputs NaN
// over [nanFrom, nanTo).
struct Stretch {
    long firstStep = 0;
    long steps = 0;
    std::vector<std::pair<long, std::vector<Setting>>> settingsBefore;  // (step of the stretch, settings)
    long nanFrom = -1;
    long nanTo = -1;
};

struct PinnedCase {
    std::string_view name;
    std::string_view description;
    std::vector<Stretch> runs;  // each run starts with an initialise
};

// Every type gets values of its own, so that one type reading another's
// field moves the meters; both coil heights are non-zero, so the zone
// fractions act, and part of every backup is hydronic.
const std::vector<Setting> dwellingTypeSettings = {
    {"dwellingDrawWeight1", 30.0},           {"dwellingDrawWeight2", 75.0},
    {"dwellingDrawWeight3", 100.0},          {"dwellingDrawWeight4", 150.0},
    {"dwellingCount1", 6.0},                 {"dwellingCount2", 12.0},
    {"dwellingCount3", 9.0},                 {"dwellingCount4", 5.0},
    {"electricBackupPower1Node4", 800.0},    {"electricBackupPower2Node2", 500.0},
    {"electricBackupPower3Node3", 2000.0},   {"electricBackupPower4Node1", 300.0},
    {"backupSetpointTemperature1", 55.0},    {"backupSetpointTemperature2", 58.0},
    {"backupSetpointTemperature3", 62.0},    {"backupSetpointTemperature4", 65.0},
    {"tankLossCoefficient1", 1.8},           {"tankLossCoefficient2", 1.4},
    {"tankLossCoefficient3", 2.2},           {"tankLossCoefficient4", 2.9},
    {"backupCoilTransferCoefficient1", 400.0}, {"backupCoilTransferCoefficient2", 300.0},
    {"backupCoilTransferCoefficient3", 500.0}, {"backupCoilTransferCoefficient4", 600.0},
    {"solarCoilTransferCoefficient1", 300.0},  {"solarCoilTransferCoefficient2", 380.0},
    {"solarCoilTransferCoefficient3", 450.0},  {"solarCoilTransferCoefficient4", 560.0},
    {"tankVolume1", 0.18},                   {"tankVolume2", 0.25},
    {"tankVolume3", 0.32},                   {"tankVolume4", 0.45},
    {"hydronicBackupShare1", 1.0},           {"hydronicBackupShare2", 0.5},
    {"hydronicBackupShare3", 0.75},          {"hydronicBackupShare4", 0.25},
    {"backupCoilHeightFraction1", 0.25},     {"backupCoilHeightFraction2", 0.3},
    {"backupCoilHeightFraction3", 0.35},     {"backupCoilHeightFraction4", 0.4},
    {"solarCoilHeightFraction1", 0.45},      {"solarCoilHeightFraction2", 0.5},
    {"solarCoilHeightFraction3", 0.55},      {"solarCoilHeightFraction4", 0.6},
    {"upperZoneVolumeFraction1", 0.45},      {"upperZoneVolumeFraction2", 0.52},
    {"upperZoneVolumeFraction3", 0.6},       {"upperZoneVolumeFraction4", 0.66},
    {"tapSetpointTemperature", 45.0},        {"collectorArea", 60.0},
};

const std::vector<PinnedCase>& pinnedCases() {
    static const std::vector<PinnedCase> cases = {
        {"defaults",
         "one early-summer day of the reference year at the default parameters",
         {{.firstStep = 150 * minutesPerDay, .steps = minutesPerDay}}},
        {"dwelling-types",
         "one spring day with values of their own for every dwelling type, hydronic backup "
         "coils and two zones in every tank; some values change at noon",
         {{.firstStep = 80 * minutesPerDay,
           .steps = minutesPerDay,
           .settingsBefore = {{0, dwellingTypeSettings},
                              {720,
                               {{"backupSetpointTemperature2", 52.0},
                                {"hydronicBackupShare3", 0.2},
                                {"upperZoneVolumeFraction4", 0.5},
                                {"drawFlowFactor", 1.0}}}}}}},
        {"nan-hour-and-restart",
         "a summer day to 16:00 with every input -nan from 13:00 to 14:00, then a second "
         "run from a fresh initialise over the first eight hours",
         {{.firstStep = 200 * minutesPerDay, .steps = 960, .nanFrom = 780, .nanTo = 840},
          {.firstStep = 200 * minutesPerDay, .steps = 480}}},
    };
    return cases;
}

void writeScenario(const PinnedCase& pinned, const runner::ReferenceYear& year,
                   const std::filesystem::path& file) {
    std::ofstream stream(file, std::ios::binary);
    stream << "# " << pinned.description << "\n";
    stream << "# inputs: the built-in reference year (default options); written by "
              "tervaloPinScenarios --scenarios\n";
    stream << actionsHeader() << '\n';
    for (const Stretch& run : pinned.runs) {
        stream << "initialize\n";
        for (long step = 0; step < run.steps; ++step) {
            for (const auto& [before, settings] : run.settingsBefore) {
                if (before == step) {
                    for (const Setting& setting : settings) {
                        stream << "set," << setting.name << ',' << formatValue(setting.value) << '\n';
                    }
                }
            }
            ExternalInputs inputs = year.inputsAt(run.firstStep + step);
            // The NaN hour writes the NaN that x86 arithmetic itself produces
            // (0xfff8000000000000). Where two NaNs of different sign meet in a
            // sum or product, the result takes the sign of one operand, and
            // the compiler may order the operands of a commutative operation
            // either way; with +nan inputs, the model inlined into another
            // program gave other NaN signs than the shared library.
            if (step >= run.nanFrom && step < run.nanTo) {
                for (const InputInfo& input : inputTable) {
                    inputs.*input.field = -std::numeric_limits<double>::quiet_NaN();
                }
            }
            stream << "step";
            for (const InputInfo& input : inputTable) {
                stream << ',' << formatValue(inputs.*input.field);
            }
            stream << '\n';
        }
    }
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// The actions with parameters by record position and every value as its
// bit pattern, for a host without the parameter table.
void writeFlatActions(const ScenarioActions& actions, const std::filesystem::path& file) {
    std::ofstream stream(file, std::ios::binary);
    for (const ScenarioAction& action : actions) {
        switch (action.kind) {
        case ScenarioAction::Kind::initialize:
            stream << "i\n";
            break;
        case ScenarioAction::Kind::setParameter: {
            std::size_t index = 0;
            while (parameterTable[index].field != action.field) {
                ++index;
            }
            stream << "p " << index << ' ' << formatBits(std::bit_cast<std::uint64_t>(action.value)) << '\n';
            break;
        }
        case ScenarioAction::Kind::step:
            stream << 's';
            for (const InputInfo& input : inputTable) {
                stream << ' ' << formatBits(std::bit_cast<std::uint64_t>(action.inputs.*input.field));
            }
            stream << '\n';
            break;
        }
    }
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

int run(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (arguments.size() == 3 && arguments[0] == "--flat") {
        const std::filesystem::path directory = arguments[1];
        const std::filesystem::path output = arguments[2];
        std::filesystem::create_directories(output);
        for (const PinnedCase& pinned : pinnedCases()) {
            const std::string name(pinned.name);
            writeFlatActions(readScenario(directory / (name + ".scenario.csv")),
                             output / (name + ".actions"));
        }
        return 0;
    }
    const bool writeScenarios = !arguments.empty() && arguments[0] == "--scenarios";
    if (arguments.size() != (writeScenarios ? 2u : 1u)) {
        std::fprintf(stderr,
                     "usage: tervaloPinScenarios [--scenarios] DIRECTORY\n"
                     "       tervaloPinScenarios --flat DIRECTORY OUTPUT_DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path directory = arguments.back();
    std::filesystem::create_directories(directory);
    const runner::ReferenceYear year;
    for (const PinnedCase& pinned : pinnedCases()) {
        const std::filesystem::path scenarioFile = directory / (std::string(pinned.name) + ".scenario.csv");
        if (writeScenarios) {
            writeScenario(pinned, year, scenarioFile);
        }
        const std::vector<MeterBits> rows = replayOnModelInstance(readScenario(scenarioFile));
        const std::filesystem::path expectedFile = directory / (std::string(pinned.name) + ".expected.csv");
        writeExpected(expectedFile, rows);
        std::printf("%s: %zu steps\n", expectedFile.string().c_str(), rows.size());
    }
    return 0;
}

}  // namespace
}  // namespace tervalo::testing

int main(int argc, char** argv) {
    try {
        return tervalo::testing::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tervaloPinScenarios: %s\n", error.what());
        return 1;
    }
}
