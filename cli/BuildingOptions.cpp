#include "cli/BuildingOptions.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "runner/Text.h"

namespace tervalo::cli {

void addBuildingOptions(CLI::App& command, runner::BuildingDrawOptions& options,
                        const std::string& drawHelp) {
    command
        .add_option("--dwellings", options.dwellings,
                    "dwellings of each of the four types; sets dwellingCount1..4 and, with the "
                    "occupants, the draw weights and buildingDrawWeight (default 10,10,10,10)")
        ->type_name("N1,N2,N3,N4");
    command
        .add_option("--occupants", options.occupants,
                    "people living in one dwelling of each type; the draw weights are 35 per "
                    "person (default 1,2,3,4)")
        ->type_name("P1,P2,P3,P4");
    command.add_option("--draw", options.draw, drawHelp)->type_name("SOURCE");
    command
        .add_option("--litres-per-person", options.litresPerPerson,
                    "mixed water at the tap set-point one person draws a day on the year's mean, "
                    "for --draw reference and stochastic")
        ->type_name("LITRES");
    command
        .add_option_function<std::uint64_t>(
            "--seed", [&options](const std::uint64_t& seed) { options.seed = seed; },
            "seed of the tapping shifts and the stochastic draws; the same seed gives the same "
            "profile bit for bit")
        ->type_name("N")
        // A seed reads as the variants table reads one: "-1" or 2^64 would
        // otherwise wrap or saturate into another seed without a word.
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                std::uint64_t seed = 0;
                const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
                if (value.empty() || error != std::errc{} || stop != value.data() + value.size()) {
                    return runner::abbreviate(value) + " must be a whole number from 0 to 18446744073709551615";
                }
                return {};
            },
            ""));
}

}  // namespace tervalo::cli
