#include "cli/Host.h"

#include <CLI/CLI.hpp>

#include <new>
#include <ostream>
#include <string_view>

#include "cli/BuildingOptions.h"
#include "cli/ExitCode.h"
#include "cli/ParameterListing.h"
#include "runner/Text.h"

#ifndef TERVALO_VERSION
#define TERVALO_VERSION "unknown"
#endif

namespace tervalo::cli {

namespace {

using runner::StatusCode;
using runner::abbreviate;
using runner::didYouMean;

constexpr std::string_view programName = "tervalo";
constexpr std::string_view exitCodeFooter =
    "Exit status: 0 success, 1 bad usage or bad input (command line, parameter file, input "
    "data), 2 a file could not be opened, read or written, 3 internal error.";

// Adds a subcommand's options to its parser, binding them to `options`.
using DefineOptions = void (*)(CLI::App& command, HostOptions& options);
// Does a subcommand's work; `program` is the whole parser, for "help".
using Execute = Status (*)(const HostOptions& options, Console& console, const CLI::App& program);

struct Subcommand {
    std::string_view name;     // as typed after "tervalo"
    std::string_view summary;  // one line for the usage
    DefineOptions define;      // its options
    Execute execute;           // its work
};

constexpr const char* azimuthHelp =
    "collector azimuth, degrees from south, west positive: 0 faces south, 90 west, -90 east, 180 north";

void addSiteOptions(CLI::App& command, Site& site, CLI::Option* input) {
    CLI::Option* options[] = {
        command.add_option("--latitude", site.latitude, "site latitude, degrees north"),
        command.add_option("--longitude", site.longitude, "site longitude, degrees east"),
        command.add_option("--tilt", site.collectorTilt, "collector tilt, degrees from horizontal"),
        command.add_option("--azimuth", site.collectorAzimuth, azimuthHelp),
    };
    for (CLI::Option* option : options) {
        option->type_name("DEGREES");
        if (input != nullptr) {
            option->excludes(input);
        }
    }
}

// The options that turn a weather file into the model's inputs; `file` is
// the option that names the file, which the others need (null: a positional
// argument names it). The location options override the file's; with
// `input` given, they exclude it.
void addWeatherOptions(CLI::App& command, WeatherOptions& weather, double& tilt, double& azimuth,
                       CLI::Option* file, CLI::Option* input) {
    CLI::Option* place[] = {
        command.add_option("--latitude", weather.latitude,
                           file == nullptr ? "site latitude, degrees north, instead of the file's"
                                           : "site latitude, degrees north: the reference year's 45 by default, "
                                             "the file's with a weather file"),
        command.add_option("--longitude", weather.longitude,
                           file == nullptr ? "site longitude, degrees east, instead of the file's"
                                           : "site longitude, degrees east: the reference year's 5 by default, "
                                             "the file's with a weather file"),
        command.add_option("--tilt", tilt, "collector tilt, degrees from horizontal"),
        command.add_option("--azimuth", azimuth, azimuthHelp),
    };
    for (CLI::Option* option : place) {
        option->type_name("DEGREES");
        if (input != nullptr) {
            option->excludes(input);
        }
    }
    CLI::Option* fileOptions[] = {
        command.add_option("--time-zone", weather.timeZone,
                           "hours ahead of UTC of the weather file's clock, instead of the file's")
            ->type_name("HOURS"),
        command.add_option("--albedo", weather.albedo,
                           "ground reflectance, 0 to 1; without it the file's where given, else 0.2")
            ->type_name("FRACTION"),
        command.add_option("--sky", weather.sky, "sky model of the diffuse irradiance: isotropic, hdkr or perez")
            ->type_name("MODEL"),
        command.add_option("--cold-water", weather.coldWater,
                           "cold water: correlation (from the year's air temperatures), ground (the file's "
                           "ground temperatures at 2 m) or a constant in degC")
            ->type_name("correlation|ground|VALUE"),
        command.add_option("--delta-t", weather.deltaT, "TT - UT for the sun's position, s")->type_name("SECONDS"),
    };
    if (file != nullptr) {
        for (CLI::Option* option : fileOptions) {
            option->needs(file);
        }
    }
}

// An option given once per value ("--set a=1 --set b=2"): each takes one
// argument, so that a following word is not swallowed, and the help shows
// no default.
CLI::Option* addRepeatedOption(CLI::App& command, const std::string& name, std::vector<std::string>& values,
                               const std::string& description, const std::string& typeName) {
    return command.add_option(name, values, description)
        ->type_name(typeName)
        ->allow_extra_args(false)
        ->always_capture_default(false)
        ->default_str("");
}

// The options that define one run, which "run" and "sweep" share; a
// weather file only for "run".
void addCaseOptions(CLI::App& command, RunOptions& run, bool withWeather) {
    CLI::Option* input = command.add_option(
        "--input", run.inputPath,
        withWeather ? "input CSV, '-' for standard input; without it or --weather the built-in reference year"
                    : "input CSV, '-' for standard input; without it the built-in reference year");
    input->type_name("FILE");
    CLI::Option* weather = nullptr;
    if (withWeather) {
        weather = command.add_option("--weather", run.weather.path,
                                     "EPW or TMY3 weather file, run at 60 s (see 'tervalo help weather')");
        weather->type_name("FILE")->excludes(input);
    }
    command.add_option("--input-step", run.inputStepSeconds,
                       "seconds of model time each input row lasts, a positive multiple of 60")
        ->type_name("SECONDS")
        ->needs(input);
    command.add_option("--params", run.parameterFile, "parameter file of 'name = value' lines")
        ->type_name("FILE");
    addRepeatedOption(command, "--set", run.settings,
                      "set a parameter before the run; repeatable, applied after --params", "NAME=VALUE");
    command.add_option("--steps", run.steps,
                       "run at most N steps; 0 runs the whole input or one reference year")
        ->type_name("N");
    if (withWeather) {
        addWeatherOptions(command, run.weather, run.site.collectorTilt, run.site.collectorAzimuth, weather, input);
    } else {
        addSiteOptions(command, run.site, input);
    }
    addBuildingOptions(command, run.building,
                       "draw-off of the building: reference (the reference year's peaks for its "
                       "occupants), tapping:M, tapping:L, tapping:XL, tapping:XXL (the EU 24-hour "
                       "tapping cycles in every dwelling), stochastic, or a profile CSV of time and "
                       "buildingDrawFlow; without it the reference year's draw-off or the --input "
                       "file's column");
}

void defineRun(CLI::App& command, HostOptions& options) {
    RunOptions& run = options.run;
    addCaseOptions(command, run, true);
    command.add_option("--output", run.outputPath,
                       "write the cumulative meters as CSV, '-' for standard output")
        ->type_name("FILE");
    command.add_option("--every", run.every, "steps between two rows of --output")
        ->type_name("N");
    command.add_option("--json", run.jsonPath, "write the summary as JSON, '-' for standard output")
        ->type_name("FILE");
    command.add_option("--trace", run.tracePath,
                       "write the plant's temperatures and states as CSV: collector, tank nodes, "
                       "taps, pump, thermostats and loop flow")
        ->type_name("FILE");
    command.add_option("--trace-every", run.traceEvery, "steps between two rows of --trace")
        ->type_name("N");
    command.add_option("--report", run.reportPath,
                       "write the run's page as self-contained HTML: energy balance, heat map, a week "
                       "of temperatures, draw-off profile, audit and comfort")
        ->type_name("FILE");
    command.add_option("--report-week", run.reportWeek,
                       "week of the run that --report shows, from 1 (days 7N-6 to 7N); default: the "
                       "week with the most stagnation, else mid-July (28)")
        ->type_name("N")
        ->always_capture_default(false)
        ->default_str("");
}

void defineLoads(CLI::App& command, HostOptions& options) {
    LoadsOptions& loads = options.loads;
    command.add_option("--output", loads.outputPath, "profile CSV to write, '-' for standard output")
        ->type_name("FILE")
        ->required();
    command.add_option("--days", loads.days, "days of the profile")->type_name("N");
    addRepeatedOption(command, "--set", loads.settings,
                      "set a parameter (tapSetpointTemperature sets the tapping volumes); repeatable",
                      "NAME=VALUE");
    addBuildingOptions(command, loads.building,
                       "the profile: reference (default), tapping:M, tapping:L, tapping:XL, "
                       "tapping:XXL, stochastic, or a profile CSV to resample");
    addSiteOptions(command, loads.site, nullptr);
}

void defineSweep(CLI::App& command, HostOptions& options) {
    SweepCommandOptions& sweep = options.sweep;
    addCaseOptions(command, sweep.base, true);
    CLI::Option* vary = addRepeatedOption(command, "--vary", sweep.axes,
                                          "vary a parameter or setting over V1,V2,... or START:STOP:STEP; "
                                          "repeatable, the variants are the product, the first --vary "
                                          "varying slowest",
                                          "NAME=VALUES");
    CLI::Option* variants =
        command
            .add_option("--variants", sweep.variantsPath,
                        "variants CSV: an optional 'name' column and one column per parameter or setting")
            ->type_name("FILE")
            ->excludes(vary);
    command.add_option("--jobs", sweep.jobs, "variants run at once; 0 runs one per core")
        ->type_name("N");
    command.add_option("--output", sweep.outputPath,
                       "results CSV, one row per variant; without --output and --json on standard output")
        ->type_name("FILE");
    command.add_option("--json", sweep.jsonPath, "results as JSON")->type_name("FILE");
    command.add_option("--monthly", sweep.monthlyPath,
                       "month table CSV: one row per variant and month")
        ->type_name("FILE");
    command.add_option("--report", sweep.reportPath,
                       "write the sweep's page as self-contained HTML: each indicator against each "
                       "varied parameter")
        ->type_name("FILE");
    CLI::Option* shard =
        command.add_option("--shard", sweep.shard, "run only the I-th of N interleaved slices, I from 1 to N")
            ->type_name("I/N");
    command
        .add_option("--merge", sweep.mergeParts,
                    "join the results tables (CSV, month or JSON) of a sweep's shards into --output, as one machine writes it")
        ->type_name("PARTS")
        ->always_capture_default(false)
        ->default_str("")
        ->excludes(vary)
        ->excludes(variants)
        ->excludes(shard);
}

void defineWeather(CLI::App& command, HostOptions& options) {
    WeatherCommandOptions& weather = options.weather;
    command.add_option("file", weather.weather.path, "EPW or TMY3 weather file")->type_name("FILE")->required();
    command.add_option("--output", weather.outputPath, "input CSV to write, '-' for standard output")
        ->type_name("FILE");
    command.add_flag("--detail", weather.detail,
                     "add sunZenith, sunAzimuth (degrees east of north), globalHorizontal, "
                     "diffuseHorizontal and beamNormal, which run --input ignores");
    addWeatherOptions(command, weather.weather, weather.tilt, weather.azimuth, nullptr, nullptr);
}

void defineReference(CLI::App& command, HostOptions& options) {
    ReferenceOptions& reference = options.reference;
    command.add_option("--output", reference.outputPath, "input CSV to write, '-' for standard output")
        ->type_name("FILE")
        ->required();
    command.add_option("--steps", reference.steps, "write N steps; 0 writes the whole year")
        ->type_name("N");
    addSiteOptions(command, reference.site, nullptr);
}

void defineNothing(CLI::App&, HostOptions&) {}

void defineHelp(CLI::App& command, HostOptions& options) {
    command.add_option("subcommand", options.helpTopic, "the subcommand to explain");
}

Status executeRun(const HostOptions& options, Console& console, const CLI::App&) {
    return runCommand(options.run, console);
}

Status executeSweep(const HostOptions& options, Console& console, const CLI::App&) {
    return sweepCommand(options.sweep, console);
}

Status executeParams(const HostOptions&, Console& console, const CLI::App&) {
    writeParameterListing(console.out);
    return Status::success();
}

Status executeReference(const HostOptions& options, Console& console, const CLI::App&) {
    return referenceCommand(options.reference, console);
}

Status executeLoads(const HostOptions& options, Console& console, const CLI::App&) {
    return loadsCommand(options.loads, console);
}

Status executeWeather(const HostOptions& options, Console& console, const CLI::App&) {
    return weatherCommand(options.weather, console);
}

Status executeHelp(const HostOptions& options, Console& console, const CLI::App& program);

constexpr Subcommand subcommands[] = {
    {"run", "run the model over an input file, a weather file or the built-in reference year", defineRun,
     executeRun},
    {"weather", "write an EPW or TMY3 weather file as the 60 s input file that run --input reads",
     defineWeather, executeWeather},
    {"sweep", "run variants of the installation on every core, one table of results", defineSweep,
     executeSweep},
    {"params", "list the 80 parameters with default, unit and meaning", defineNothing,
     executeParams},
    {"reference", "write the built-in reference year as an input file", defineReference,
     executeReference},
    {"loads", "write a building's draw-off profile as the CSV that run --draw reads, with its figures",
     defineLoads, executeLoads},
    {"help", "show the usage of tervalo or of one subcommand", defineHelp, executeHelp},
};

Status executeHelp(const HostOptions& options, Console& console, const CLI::App& program) {
    if (options.helpTopic.empty()) {
        console.out << program.help();
        return Status::success();
    }
    for (const Subcommand& subcommand : subcommands) {
        if (subcommand.name == options.helpTopic) {
            console.out << program.get_subcommand(std::string(subcommand.name))
                               ->help(std::string(programName));
            return Status::success();
        }
    }
    std::vector<std::string_view> names;
    for (const Subcommand& subcommand : subcommands) {
        names.push_back(subcommand.name);
    }
    return Status::badInput("unknown subcommand '" + abbreviate(options.helpTopic) + "'" +
                            didYouMean(options.helpTopic, names));
}

// The message for arguments that no option or subcommand takes: the first
// mistyped option or subcommand with its nearest spelling.
std::string unexpectedArguments(const CLI::App& program, const CLI::ExtrasError& error) {
    const std::vector<CLI::App*> selected = program.get_subcommands();
    const CLI::App& context = selected.empty() ? program : *selected.front();
    const std::string where =
        selected.empty() ? std::string(programName) : std::string(programName) + " " + context.get_name();
    const std::vector<std::string> extras = program.remaining(true);
    for (const std::string& extra : extras) {
        if (extra.size() > 1 && extra.front() == '-') {
            std::vector<std::string> names;
            for (const CLI::Option* option : context.get_options()) {
                for (const std::string& name : option->get_lnames()) {
                    names.push_back("--" + name);
                }
            }
            const std::vector<std::string_view> views(names.begin(), names.end());
            const std::string option = extra.substr(0, extra.find('='));
            return "unknown option '" + abbreviate(option) + "' for '" + where + "'" +
                   didYouMean(option, views);
        }
    }
    if (selected.empty() && !extras.empty()) {
        std::vector<std::string_view> names;
        for (const Subcommand& subcommand : subcommands) {
            names.push_back(subcommand.name);
        }
        return "unknown subcommand '" + abbreviate(extras.front()) + "'" +
               didYouMean(extras.front(), names);
    }
    if (!extras.empty()) {
        // Such as a file named without its option: "tervalo run site.epw".
        return "unexpected argument '" + abbreviate(extras.front()) + "' for '" + where + "' (see '" +
               where + " --help')";
    }
    return std::string(error.what()) + " (see '" + where + " --help')";
}

// The message for a value that its option cannot take as a number, in the
// form of the program's other value checks: "--steps 1.5: must be a whole
// number". Options of whole numbers are the ones whose value reads N.
std::string unconvertibleValue(const CLI::App& program, const CLI::ConversionError& error) {
    const std::vector<CLI::App*> selected = program.get_subcommands();
    const CLI::App& context = selected.empty() ? program : *selected.front();
    const std::string where =
        selected.empty() ? std::string(programName) : std::string(programName) + " " + context.get_name();
    const std::string what = error.what();
    for (const CLI::Option* option : context.get_options()) {
        const std::string prefix = "Could not convert: " + option->get_name() + " = ";
        if (what.rfind(prefix, 0) == 0) {
            const bool whole = option->get_type_name() == "N";
            return option->get_name() + " " + abbreviate(what.substr(prefix.size())) + ": must be a " +
                   (whole ? "whole number" : "number");
        }
    }
    return what + " (see '" + where + " --help')";
}

int fail(Console& console, const Status& status) {
    console.err << programName << ": " << status.message << '\n';
    return static_cast<int>(exitCodeOf(status.code));
}

int dispatch(const std::vector<std::string>& arguments, Console& console) {
    HostOptions options;
    CLI::App program("Simulates a collective solar water-heating installation in 60 s steps.",
                     std::string(programName));
    program.option_defaults()->always_capture_default();
    program.set_version_flag("--version", std::string(programName) + " " + TERVALO_VERSION);
    program.footer(std::string(exitCodeFooter));
    program.require_subcommand(0, 1);
    std::vector<std::pair<const Subcommand*, CLI::App*>> commands;
    for (const Subcommand& subcommand : subcommands) {
        CLI::App* command =
            program.add_subcommand(std::string(subcommand.name), std::string(subcommand.summary));
        command->footer(std::string(exitCodeFooter));
        subcommand.define(*command, options);
        commands.emplace_back(&subcommand, command);
    }

    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    try {
        program.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::Success& request) {
        // --help or --version
        const int code = program.exit(request, console.out, console.err);
        console.out.flush();
        if (!console.out) {
            return fail(console, Status::fileFailure("cannot write to standard output"));
        }
        return code;
    } catch (const CLI::ExtrasError& error) {
        return fail(console, Status::badInput(unexpectedArguments(program, error)));
    } catch (const CLI::ConversionError& error) {
        return fail(console, Status::badInput(unconvertibleValue(program, error)));
    } catch (const CLI::ParseError& error) {
        std::string where(programName);
        for (const CLI::App* command : program.get_subcommands()) {
            where += " " + command->get_name();
        }
        return fail(console, Status::badInput(std::string(error.what()) + " (see '" + where +
                                              " --help')"));
    }

    for (const auto& [subcommand, command] : commands) {
        if (command->parsed()) {
            const Status status = subcommand->execute(options, console, program);
            console.out.flush();
            if (!status.ok()) {
                return fail(console, status);
            }
            if (!console.out) {
                return fail(console, Status::fileFailure("cannot write to standard output"));
            }
            return static_cast<int>(ExitCode::success);
        }
    }
    console.err << program.help();
    return static_cast<int>(ExitCode::badInput);
}

}  // namespace

int runHost(const std::vector<std::string>& arguments, Console& console) {
    try {
        return dispatch(arguments, console);
    } catch (const std::bad_alloc&) {
        return fail(console, {StatusCode::internalError, "out of memory"});
    } catch (const std::exception& error) {
        return fail(console, {StatusCode::internalError, std::string("internal error: ") + error.what()});
    } catch (...) {
        return fail(console, {StatusCode::internalError, "internal error"});
    }
}

}  // namespace tervalo::cli
