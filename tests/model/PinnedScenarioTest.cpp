// Whole runs pinned to the bit: every scenario of tests/data/scenarios/ is
// replayed through the shared library, loaded as a host loads it, and
// through a ModelInstance, and every meter after every step must carry the
// bit pattern of its expected file. When a change is meant to move the
// numbers, scripts/regenerate-scenarios.sh writes the expected files afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/LoadedLibrary.h"
#include "support/PinnedScenario.h"

namespace tervalo::testing {
namespace {

enum class Replay { sharedLibrary, modelInstance };

struct PinnedCase {
    const char* name;  // NAME of NAME.scenario.csv and NAME.expected.csv
    Replay replay;
};

void PrintTo(const PinnedCase& pinned, std::ostream* os) {
    *os << pinned.name << (pinned.replay == Replay::sharedLibrary ? " (library)" : " (instance)");
}

const PinnedCase pinnedCases[] = {
    {"defaults", Replay::sharedLibrary},
    {"defaults", Replay::modelInstance},
    {"dwelling-types", Replay::sharedLibrary},
    {"dwelling-types", Replay::modelInstance},
    {"nan-hour-and-restart", Replay::sharedLibrary},
    {"nan-hour-and-restart", Replay::modelInstance},
};

std::vector<MeterBits> replayOnLibrary(const ScenarioActions& actions) {
    LoadedLibrary library;
    const ScenarioHost host{
        .parameters = library.P,
        .inputs = library.U,
        .outputs = library.Y,
        .initialize = [](void* context) { static_cast<LoadedLibrary*>(context)->initialize(); },
        .step = [](void* context) { static_cast<LoadedLibrary*>(context)->step(); },
        .context = &library,
    };
    return replayScenario(actions, host);
}

// The line of the scenario file that holds step `step` (from 0).
int lineOfStep(const ScenarioActions& actions, std::size_t step) {
    std::size_t seen = 0;
    for (const ScenarioAction& action : actions) {
        if (action.kind == ScenarioAction::Kind::step && seen++ == step) {
            return action.line;
        }
    }
    return 0;
}

class PinnedScenarioTest : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(PinnedScenarioTest, EveryMeterOfEveryStepKeepsItsBits) {
    const PinnedCase& pinned = GetParam();
    const std::filesystem::path directory = TERVALO_SCENARIO_DIRECTORY;
    const std::string name = pinned.name;
    const ScenarioActions actions = readScenario(directory / (name + ".scenario.csv"));
    const std::vector<MeterBits> expected = readExpected(directory / (name + ".expected.csv"));
    const std::vector<MeterBits> actual = pinned.replay == Replay::sharedLibrary
                                              ? replayOnLibrary(actions)
                                              : replayOnModelInstance(actions);

    ASSERT_EQ(actual.size(), expected.size()) << name << ": steps replayed and rows expected";
    for (std::size_t step = 0; step < actual.size(); ++step) {
        for (std::size_t channel = 0; channel < meterCount; ++channel) {
            if (actual[step][channel] != expected[step][channel]) {
                FAIL() << name << ": first difference at step " << (step + 1) << " (line "
                       << lineOfStep(actions, step) << " of " << name << ".scenario.csv), meter "
                       << outputChannelTable[channel].name << ": 0x"
                       << formatBits(actual[step][channel]) << " instead of 0x"
                       << formatBits(expected[step][channel]);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PinnedScenarioTest, ::testing::ValuesIn(pinnedCases),
                         [](const ::testing::TestParamInfo<PinnedCase>& info) {
                             std::string label = info.param.name;
                             for (char& c : label) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return label + (info.param.replay == Replay::sharedLibrary
                                                 ? "_Library"
                                                 : "_ModelInstance");
                         });

}  // namespace
}  // namespace tervalo::testing
