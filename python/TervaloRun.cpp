// tervalo._tervalo, runs: a case of the runner (runner/RunCase.h) built
// from Python and run by runner::simulateCase, the function behind
// `tervalo run`, so that a run gives the program's figures bit for bit.
//
// A run works without the GIL. It takes the GIL back every checkEvery steps
// to look for a Ctrl-C, and stops at the next input row when its cancel
// token is set (a sweep's other threads set it). Statuses become the Python
// exceptions a user expects, with the runner's message.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "model/ModelLanes.h"
#include "model/ParameterTable.h"
#include "runner/BuildingDraw.h"
#include "runner/InputFile.h"
#include "runner/ParameterSettings.h"
#include "runner/ReferenceYear.h"
#include "runner/RunCase.h"
#include "runner/SummaryJson.h"
#include "runner/Text.h"
#include "runner/Sweep.h"
#include "runner/SweepRun.h"
#include "runner/SweepTable.h"
#include "runner/WeatherOptions.h"
#include "runner/WeatherSource.h"

namespace py = pybind11;

namespace tervalo::python {
namespace {

using runner::Status;
using runner::StatusCode;

// Steps between two looks for a pending signal, as in Model.run.
constexpr long signalCheckEvery = 65536;

// How often a sweep's caller looks for a pending signal.
constexpr std::chrono::milliseconds sweepSignalCheck{100};

// tervalo._tervalo.Cancelled, raised by a run whose cancel token was set;
// created on import and kept for the life of the process.
PyObject* cancelledError = nullptr;

bool pathMissing(const std::string& path) {
    std::error_code error;
    return !path.empty() && !std::filesystem::exists(path, error) && !error;
}

// Throws the exception that `status` stands for; `path` is the file the
// failure may concern, so that a missing file gives FileNotFoundError.
[[noreturn]] void raiseStatus(const Status& status, const std::string& path = {}) {
    switch (status.code) {
        case StatusCode::badInput:
            throw py::value_error(status.message);
        case StatusCode::fileFailure:
            if (pathMissing(path)) {
                PyErr_SetString(PyExc_FileNotFoundError, status.message.c_str());
            } else {
                PyErr_SetString(PyExc_OSError, status.message.c_str());
            }
            throw py::error_already_set();
        case StatusCode::success:
        case StatusCode::internalError:
            break;
    }
    throw std::runtime_error(status.message);
}

const char* nonFiniteName(double value) { return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf"); }

// A case of the runner, as the package's tervalo.run fills it: the
// parameter file is read and the case resolved by resolve(), in the order of
// the program's --params, --dwellings and --set.
struct PythonCase {
    runner::RunCase run;
    std::string parameterFile;  // "name = value" lines; empty: none

    void setParameter(const std::string& name, double value) {
        const ParameterInfo* parameter = findParameter(name);
        if (parameter == nullptr) {
            throw py::key_error(runner::unknownParameterMessage(name));
        }
        if (!std::isfinite(value)) {
            throw py::value_error("value of " + name + ": '" + nonFiniteName(value) +
                                  "' is not a finite number");
        }
        run.settings.push_back({parameter, value});
    }

    // The parameter file read, the site and the draw-off checked and the
    // initial parameters derived.
    void resolve() {
        if (Status status = runner::checkSite(run.site, ""); !status.ok()) {
            raiseStatus(status);
        }
        if (Status status = runner::validateDraw(run.building); !status.ok()) {
            raiseStatus(status);
        }
        run.fileParameters = defaultParameters();
        run.buildingLines.clear();
        if (!parameterFile.empty()) {
            std::vector<runner::ParameterSetting> fileSettings;
            const Status status = runner::loadParameterFile(parameterFile, fileSettings, runner::buildingLineNames,
                                                            &run.buildingLines);
            if (!status.ok()) {
                raiseStatus(status, parameterFile);
            }
            runner::applySettings(fileSettings, run.fileParameters);
        }
        if (Status status = runner::resolveRunCase(run); !status.ok()) {
            raiseStatus(status);
        }
    }

    // The weather file of the case and how to read it, as --weather and its
    // options; set also without a file, so that a variant that names one
    // reads it over the case's site and plane.
    void setWeather(runner::WeatherOptions options) {
        weather::SiteOptions site;
        weather::PlaneOptions plane;
        if (Status status = runner::resolveWeatherOptions(options, run.site.collectorTilt, run.site.collectorAzimuth,
                                                          site, plane);
            !status.ok()) {
            raiseStatus(status);
        }
        run.weatherPath = options.path;
        run.weatherSite = site;
        run.weatherPlane = plane;
    }

    // What the weather file's series depend on besides the file, as text: a
    // key for the series a process keeps.
    std::string weatherKey() const {
        const auto optional = [](const std::optional<double>& value) {
            return value ? runner::roundTrip(*value) : std::string("-");
        };
        const weather::SiteOptions& site = run.weatherSite;
        const weather::PlaneOptions& plane = run.weatherPlane;
        return optional(site.latitude) + " " + optional(site.longitude) + " " + optional(site.timeZone) + " " +
               runner::roundTrip(site.deltaT) + " " + std::to_string(static_cast<int>(site.coldWater.source)) + " " +
               runner::roundTrip(site.coldWater.constant) + " " + std::to_string(static_cast<int>(site.shape)) + " " +
               runner::roundTrip(plane.tilt) + " " + runner::roundTrip(plane.azimuth) + " " +
               std::to_string(static_cast<int>(plane.sky)) + " " + optional(plane.albedo);
    }

    // A parameter of the case as resolved.
    double parameter(const std::string& name) {
        const ParameterInfo* parameter = findParameter(name);
        if (parameter == nullptr) {
            throw py::key_error(runner::unknownParameterMessage(name));
        }
        resolve();
        return run.parameters.*parameter->field;
    }
};

// The reference year of one site, computed once and shared by the runs
// that a worker or a thread pool makes over it.
struct PythonReferenceYear {
    Site site;
    std::shared_ptr<const runner::ReferenceYear> year;

    explicit PythonReferenceYear(const PythonCase& forCase)
        : site(forCase.run.site),
          year(std::make_shared<const runner::ReferenceYear>(runner::ReferenceYearOptions{.site = site})) {}
};

// A weather file read and made into one plane's series, shared by the runs
// over it (a Dask worker keeps one per file and options).
struct PythonWeather {
    std::shared_ptr<const runner::PreparedWeather> prepared;
    std::vector<std::string> warnings;  // the file's, "PATH: ..."

    // The weather file of `run`, read over its site and plane.
    explicit PythonWeather(const runner::RunCase& run) {
        auto read = std::make_shared<runner::PreparedWeather>();
        Status status;
        {
            const py::gil_scoped_release release;
            status = runner::prepareWeather(run.weatherPath, run.weatherSite, run.weatherPlane, *read);
        }
        if (!status.ok()) {
            raiseStatus(status, run.weatherPath);
        }
        for (const std::string& warning : read->summary.warnings) {
            warnings.push_back(run.weatherPath + ": " + warning);
        }
        prepared = std::move(read);
    }
};

// A draw-off profile file read once, for the runs that name it.
struct PythonDrawProfile {
    std::shared_ptr<const loads::DrawFlowSeries> flow;

    explicit PythonDrawProfile(const std::string& path) {
        auto read = std::make_shared<loads::DrawFlowSeries>();
        Status status;
        {
            const py::gil_scoped_release release;
            status = runner::readDrawProfileFile(path, *read);
        }
        if (!status.ok()) {
            raiseStatus(status, path);
        }
        flow = std::move(read);
    }
};

struct CancelToken {
    std::atomic<bool> flag{false};
};

// The meters every `every` steps and after the last one, as the meter CSV
// has its rows (runner/Observers.h); a Ctrl-C looked for on the way.
class PythonObserver : public runner::RunObserver {
public:
    PythonObserver(long every, std::atomic<bool>& cancel) : every_(every), cancel_(cancel) {}

    void start(long plannedSteps) override {
        if (every_ > 0 && plannedSteps > 0) {
            times_.reserve(static_cast<std::size_t>(plannedSteps / every_ + 1));
            meters_.reserve(times_.capacity() * meterCount);
        }
    }
    void warn(const std::string& message) override { warnings_.push_back(message); }
    void afterStep(long stepsDone, const MeterArray& meters) override {
        if (every_ > 0 && stepsDone % every_ == 0) {
            keep(stepsDone, meters);
        }
        if (stepsDone % signalCheckEvery == 0) {
            const py::gil_scoped_acquire acquire;
            if (PyErr_CheckSignals() != 0) {
                interrupted_ = true;
                cancel_.store(true);
                // The error stays pending until the run returns.
            }
        }
    }
    void finish(long stepsDone, const MeterArray& meters) override {
        if (every_ > 0 && (times_.empty() || times_.back() != stepsDone * stepSeconds)) {
            keep(stepsDone, meters);
        }
    }

    bool interrupted() const { return interrupted_; }
    std::vector<long long>& times() { return times_; }
    std::vector<double>& meters() { return meters_; }
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    void keep(long stepsDone, const MeterArray& meters) {
        times_.push_back(static_cast<long long>(stepsDone) * stepSeconds);
        meters_.insert(meters_.end(), meters.begin(), meters.end());
    }

    long every_;                         // steps between two rows; 0: no rows
    std::atomic<bool>& cancel_;          // set on a Ctrl-C
    bool interrupted_ = false;           // a Ctrl-C arrived
    std::vector<long long> times_;       // end of each row's last step, s
    std::vector<double> meters_;         // 33 meters per row
    std::vector<std::string> warnings_;  // parameter warnings with where they arose
};

// A vector handed to numpy without a copy.
template <typename T>
py::array_t<T> toArray(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
    auto* owned = new std::vector<T>(std::move(values));
    py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(shape, owned->data(), owner);
}

// What a run reads besides its case, opened or found: the runner's input
// and what it points into.
struct PreparedInput {
    runner::CaseInput input;
    std::ifstream file;
    std::istringstream text;
    std::optional<PythonWeather> own;
};

// The input of `run`: the CSV of run.inputPath (`inputText`, when not None,
// holds its bytes), `weather`, or the reference year (`year`, when not null,
// computed beforehand). Failures raise, their message after `prefix`.
// Without `audit` the summary's audit is left out, and its work each step.
void prepareInput(const runner::RunCase& run, const PythonReferenceYear* year, const PythonWeather* weather,
                  const PythonDrawProfile* drawProfile, const py::object& inputText, const std::string& prefix,
                  bool audit, PreparedInput& prepared) {
    if (run.inputPath == "-") {
        throw py::value_error("input '-': standard input is not read from Python; give a path");
    }
    runner::CaseInput& input = prepared.input;
    input.audit = audit;
    if (drawProfile != nullptr) {
        input.drawProfile = drawProfile->flow.get();
    }
    if (!run.inputPath.empty()) {
        input.name = run.inputPath;
        if (!inputText.is_none()) {
            prepared.text.str(std::string(py::bytes(inputText)));
            input.stream = &prepared.text;
        } else {
            Status status = runner::openInputFile(run.inputPath, prepared.file);
            if (!status.ok()) {
                status.message = prefix + status.message;
                raiseStatus(status, run.inputPath);
            }
            input.stream = &prepared.file;
        }
    } else if (!run.weatherPath.empty()) {
        if (weather == nullptr) {
            prepared.own.emplace(run);
            weather = &*prepared.own;
        }
        input.weather = weather->prepared.get();
    } else if (year != nullptr) {
        if (std::memcmp(&year->site, &run.site, sizeof(Site)) != 0) {
            throw py::value_error("the reference year given is not that of the case's site");
        }
        input.year = year->year.get();
    }
}

// Runs `run` over its input (prepareInput). Failures raise, their message
// after `prefix`; a Ctrl-C raises KeyboardInterrupt and a set `cancel`
// Cancelled. Returns what the run's observer kept: meter rows every `every`
// steps (0: none) and the warnings.
std::unique_ptr<PythonObserver> runPrepared(const runner::RunCase& run, const PythonReferenceYear* year,
                                            const PythonWeather* weather, const PythonDrawProfile* drawProfile,
                                            CancelToken* cancel, const py::object& inputText, long every,
                                            runner::RunSummary& summary, const std::string& prefix,
                                            bool audit = true) {
    PreparedInput prepared;
    prepareInput(run, year, weather, drawProfile, inputText, prefix, audit, prepared);

    CancelToken ownToken;  // for a run that nothing but a Ctrl-C cancels
    std::atomic<bool>& flag = cancel != nullptr ? cancel->flag : ownToken.flag;
    auto observer = std::make_unique<PythonObserver>(every, flag);
    runner::RunObserver* observers[] = {observer.get()};
    Status status;
    {
        const py::gil_scoped_release release;
        status = runner::simulateCase(run, prepared.input, observers, summary, &flag);
    }
    if (observer->interrupted()) {
        throw py::error_already_set();
    }
    if (!status.ok()) {
        if (flag.load()) {
            PyErr_SetString(cancelledError, (prefix + status.message).c_str());
            throw py::error_already_set();
        }
        status.message = prefix + status.message;
        raiseStatus(status);
    }
    return observer;
}

// Runs `forCase`; returns the meter rows, the summary as the JSON text of
// `tervalo run --json`, and the parameter warnings.
py::dict simulate(const PythonCase& forCase, long every, const PythonReferenceYear* year,
                  const PythonWeather* weather, const PythonDrawProfile* drawProfile, CancelToken* cancel,
                  const py::object& inputText) {
    if (every < 0) {
        throw py::value_error("every " + std::to_string(every) + ": must be a positive number of steps");
    }
    PythonCase resolved = forCase;
    resolved.resolve();
    runner::RunSummary summary;
    const std::unique_ptr<PythonObserver> rows =
        runPrepared(resolved.run, year, weather, drawProfile, cancel, inputText, every, summary, "");

    py::dict result;
    const auto count = static_cast<py::ssize_t>(rows->times().size());
    result["time"] = toArray(std::move(rows->times()), {count});
    result["meters"] = toArray(std::move(rows->meters()), {count, static_cast<py::ssize_t>(meterCount)});
    result["summary"] = runner::summaryJsonText(summary);
    result["warnings"] = rows->warnings();
    return result;
}

// A sweep's variants, as `tervalo sweep --variants` reads them from a table.
struct PythonPlan {
    runner::SweepPlan plan;

    PythonPlan(const std::vector<std::string>& header, std::vector<std::vector<std::string>> rows,
               const std::string& sourceName) {
        for (const std::string& name : header) {
            runner::PlanColumn column;
            if (name != "name" && !runner::findPlanColumn(name, column).ok()) {
                throw py::key_error(runner::findPlanColumn(name, column).message);
            }
        }
        std::vector<long> lines;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            lines.push_back(static_cast<long>(i) + 1);
        }
        const Status status = runner::SweepPlan::fromTable(header, std::move(rows), std::move(lines), sourceName, plan);
        if (!status.ok()) {
            raiseStatus(status);
        }
    }

    runner::Variant variant(long number) const {
        if (number < 1 || number > plan.size()) {
            throw py::index_error("no variant " + std::to_string(number));
        }
        runner::Variant v;
        plan.variant(number, v);
        return v;
    }

    // Every variant over `base`, checked before anything runs.
    void validate(const PythonCase& base) const {
        if (Status status = runner::validatePlan(plan, base.run); !status.ok()) {
            raiseStatus(status);
        }
    }

    // The case of variant `number` over the resolved `base`.
    PythonCase apply(long number, const PythonCase& base) const {
        PythonCase out;
        if (Status status = runner::applyVariant(plan, variant(number), base.run, out.run); !status.ok()) {
            raiseStatus(status);
        }
        return out;
    }

    std::string header() const {
        std::ostringstream text;
        runner::SweepCsvWriter(text, plan).writeHeader();
        return text.str();
    }
};

// Runs variant `number`, whose case `run` is (PythonPlan.apply); returns its
// row of the results table and its warnings, each after the variant's name.
py::tuple runVariant(const PythonPlan& plan, long number, const PythonCase& run, const PythonReferenceYear* year,
                     const PythonWeather* weather, const PythonDrawProfile* drawProfile, CancelToken* cancel,
                     const py::object& inputText) {
    runner::VariantResult result;
    result.variant = plan.variant(number);
    result.run = run.run;
    const std::string prefix = plan.plan.describe(result.variant) + ": ";
    result.warnings =
        runPrepared(result.run, year, weather, drawProfile, cancel, inputText, 0, result.summary, prefix,
                    false)  // a sweep's row shows no audit
            ->warnings();
    std::ostringstream row;
    runner::SweepCsvWriter(row, plan.plan).writeRow(result);
    std::vector<std::string> warnings;
    for (const std::string& warning : result.warnings) {
        warnings.push_back(prefix + warning);
    }
    return py::make_tuple(row.str(), warnings);
}

// Runs the variants `numbers`, whose cases are `cases` (PythonPlan.apply) and
// whose inputs `inputs` holds as run_variant takes them (year, weather,
// draw_profile, input_text), four at a time side by side on one ModelLanes,
// as the runner's sweep runs them: each with the bits that run_variant gives
// it alone. Returns for each its row of the results table (or None), its
// warnings and its failure's message (or None), each after the variant's
// name: a variant that fails leaves the others running. A set `cancel`
// raises Cancelled and a Ctrl-C KeyboardInterrupt, looked for between two
// groups of four.
py::list runVariants(const PythonPlan& plan, const std::vector<long>& numbers, const std::vector<PythonCase>& cases,
                     const std::vector<py::dict>& inputs, CancelToken* cancel) {
    if (cases.size() != numbers.size() || inputs.size() != numbers.size()) {
        throw py::value_error("one case and one inputs mapping for each variant number");
    }
    struct Pending {
        runner::VariantResult result;
        std::string prefix;                 // the variant's name and ": "
        std::optional<std::string> failure;  // its failure's message, after `prefix`
        PreparedInput prepared;
        std::unique_ptr<PythonObserver> observer;
        runner::RunObserver* observers[1] = {nullptr};
    };
    const auto pointer = [](const py::dict& mapping, const char* key, auto* none) {
        using T = std::remove_pointer_t<decltype(none)>;
        return mapping.contains(key) && !mapping[key].is_none() ? mapping[key].cast<const T*>() : nullptr;
    };
    // The input of variant `index` of `numbers`, from its mapping; a sweep's row shows no audit.
    const auto prepareVariantInput = [&](std::size_t index, const Pending& p, PreparedInput& prepared) {
        const py::dict& given = inputs[index];
        const py::object text = given.contains("input_text") ? given["input_text"] : py::none();
        prepareInput(p.result.run, pointer(given, "year", static_cast<PythonReferenceYear*>(nullptr)),
                     pointer(given, "weather", static_cast<PythonWeather*>(nullptr)),
                     pointer(given, "draw_profile", static_cast<PythonDrawProfile*>(nullptr)), text, p.prefix, false,
                     prepared);
    };
    CancelToken ownToken;  // for variants that nothing but a Ctrl-C cancels
    std::atomic<bool>& flag = cancel != nullptr ? cancel->flag : ownToken.flag;
    ModelLanes lanes;
    py::list outcomes;
    for (std::size_t first = 0; first < numbers.size(); first += modelLaneCount) {
        const std::size_t count = std::min(modelLaneCount, numbers.size() - first);
        std::vector<std::unique_ptr<Pending>> group;
        std::array<runner::LaneCase, modelLaneCount> laneCases;
        for (std::size_t i = 0; i < count; ++i) {
            Pending& p = *group.emplace_back(std::make_unique<Pending>());
            p.result.variant = plan.variant(numbers[first + i]);
            p.result.run = cases[first + i].run;
            p.prefix = plan.plan.describe(p.result.variant) + ": ";
            try {
                prepareVariantInput(first + i, p, p.prepared);
            } catch (py::error_already_set& error) {
                p.failure = py::str(error.value()).cast<std::string>();
            } catch (const std::exception& error) {
                p.failure = error.what();
            }
            if (p.failure) {
                if (p.failure->rfind(p.prefix, 0) != 0) {
                    p.failure = p.prefix + *p.failure;
                }
                continue;  // its lane idles
            }
            p.observer = std::make_unique<PythonObserver>(0, flag);
            p.observers[0] = p.observer.get();
            laneCases[i].run = &p.result.run;
            laneCases[i].input = p.prepared.input;
            laneCases[i].observers = p.observers;
            laneCases[i].summary = &p.result.summary;
        }
        {
            const py::gil_scoped_release release;
            runner::simulateCasesInLanes(lanes, std::span<runner::LaneCase>(laneCases.data(), count), &flag);
        }
        if (PyErr_CheckSignals() != 0) {
            throw py::error_already_set();
        }
        for (std::size_t i = 0; i < count; ++i) {
            Pending& p = *group[i];
            const runner::LaneCase& laneCase = laneCases[i];
            if (laneCase.run == nullptr) {
                outcomes.append(py::make_tuple(py::none(), py::list(), *p.failure));
                continue;
            }
            if (!laneCase.status.ok()) {
                if (flag.load()) {
                    PyErr_SetString(cancelledError, (p.prefix + laneCase.status.message).c_str());
                    throw py::error_already_set();
                }
                outcomes.append(py::make_tuple(py::none(), py::list(), p.prefix + laneCase.status.message));
                continue;
            }
            p.result.warnings = p.observer->warnings();
            if (!runner::keepsLoneRunBits(p.result.summary)) {
                // Its NaNs may not carry the bits of its run alone: run it
                // again alone, for the summary (the warnings are the lanes').
                PreparedInput again;
                prepareVariantInput(first + i, p, again);
                Status status;
                {
                    const py::gil_scoped_release release;
                    status = runner::simulateCase(p.result.run, again.input, {}, p.result.summary, &flag);
                }
                if (!status.ok()) {
                    if (flag.load()) {
                        PyErr_SetString(cancelledError, (p.prefix + status.message).c_str());
                        throw py::error_already_set();
                    }
                    outcomes.append(py::make_tuple(py::none(), py::list(), p.prefix + status.message));
                    continue;
                }
            }
            std::ostringstream row;
            runner::SweepCsvWriter(row, plan.plan).writeRow(p.result);
            std::vector<std::string> warnings;
            for (const std::string& warning : p.result.warnings) {
                warnings.push_back(p.prefix + warning);
            }
            outcomes.append(py::make_tuple(row.str(), warnings, py::none()));
        }
    }
    return outcomes;
}

// The runner's sweep of every variant of `plan` over `base` on `jobs`
// threads (0: one per core), the GIL released: the results table as text,
// the variants done, the first failure's kind and message, and the warnings
// (each told once).
py::dict sweepLocal(const PythonPlan& plan, const PythonCase& base, unsigned jobs, CancelToken* cancel) {
    std::ostringstream table;
    runner::SweepCsvWriter csv(table, plan.plan);
    std::vector<std::string> warnings;
    runner::SweepSettings settings;
    settings.jobs = jobs;
    runner::SweepCallbacks callbacks;
    callbacks.start = [&](long) { csv.writeHeader(); };
    callbacks.row = [&](const runner::VariantResult& result) {
        for (const std::string& message : result.warnings) {
            std::string told = plan.plan.describe(result.variant) + ": " + message;
            if (std::find(warnings.begin(), warnings.end(), told) == warnings.end()) {
                warnings.push_back(std::move(told));
            }
        }
        csv.writeRow(result);
        return Status::success();
    };
    // The sweep runs on a thread of its own; this one waits for it, looking
    // for a Ctrl-C every sweepSignalCheck, which cancels the variants not yet
    // started.
    CancelToken ownToken;
    std::atomic<bool>& flag = cancel != nullptr ? cancel->flag : ownToken.flag;
    settings.cancel = &flag;
    runner::SweepOutcome outcome;
    std::exception_ptr failure;
    bool interrupted = false;
    {
        const py::gil_scoped_release release;
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::thread sweeper([&] {
            try {
                outcome = runner::runSweep(plan.plan, base.run, settings, callbacks);
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
            finished.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, sweepSignalCheck, [&] { return done; })) {
            if (interrupted) {
                continue;
            }
            lock.unlock();
            {
                const py::gil_scoped_acquire acquire;
                if (PyErr_CheckSignals() != 0) {
                    interrupted = true;  // the error stays pending until the sweep has stopped
                    flag.store(true);
                }
            }
            lock.lock();
        }
        lock.unlock();
        sweeper.join();
    }
    if (interrupted) {
        throw py::error_already_set();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    py::dict result;
    result["table"] = table.str();
    result["done"] = outcome.variantsDone;
    result["cancelled"] = outcome.cancelled;
    result["warnings"] = warnings;
    if (outcome.status.ok()) {
        result["failure"] = py::none();
    } else {
        const char* kind = outcome.status.code == StatusCode::badInput      ? "badInput"
                           : outcome.status.code == StatusCode::fileFailure ? "fileFailure"
                                                                             : "internalError";
        result["failure"] = py::make_tuple(kind, outcome.status.message);
    }
    return result;
}

template <double Site::*field>
void defineSiteField(py::class_<PythonCase>& cls, const char* name) {
    cls.def_property(
        name, [](const PythonCase& c) { return c.run.site.*field; },
        [](PythonCase& c, double value) { c.run.site.*field = value; });
}

}  // namespace

void defineRuns(py::module_& module) {
    cancelledError = PyErr_NewException("tervalo._tervalo.Cancelled", PyExc_RuntimeError, nullptr);
    if (cancelledError == nullptr) {
        throw py::error_already_set();
    }
    module.attr("Cancelled") = py::handle(cancelledError);

    py::class_<PythonCase> runCase(module, "RunCase");
    runCase.def(py::init<>())
        .def("set_parameter", &PythonCase::setParameter, py::arg("name"), py::arg("value"))
        .def("parameter", &PythonCase::parameter, py::arg("name"))
        .def("resolve", &PythonCase::resolve)
        .def(
            "set_weather",
            [](PythonCase& c, const std::string& path, std::optional<double> latitude, std::optional<double> longitude,
               std::optional<double> timeZone, std::optional<double> albedo, const std::string& sky,
               const std::string& coldWater, std::optional<double> deltaT) {
                runner::WeatherOptions options;
                options.path = path;
                options.latitude = latitude;
                options.longitude = longitude;
                options.timeZone = timeZone;
                options.albedo = albedo;
                options.sky = sky;
                options.coldWater = coldWater;
                options.deltaT = deltaT.value_or(options.deltaT);
                c.setWeather(options);
            },
            py::arg("path"), py::arg("latitude"), py::arg("longitude"), py::arg("time_zone"), py::arg("albedo"),
            py::arg("sky"), py::arg("cold_water"), py::arg("delta_t"))
        .def_property_readonly("weather_path", [](const PythonCase& c) { return c.run.weatherPath; })
        .def("weather_key", &PythonCase::weatherKey)
        .def_readwrite("parameter_file", &PythonCase::parameterFile)
        .def_property(
            "input_path", [](const PythonCase& c) { return c.run.inputPath; },
            [](PythonCase& c, const std::string& path) { c.run.inputPath = path; })
        .def_property(
            "input_step", [](const PythonCase& c) { return c.run.inputStepSeconds; },
            [](PythonCase& c, long seconds) { c.run.inputStepSeconds = seconds; })
        .def_property(
            "steps", [](const PythonCase& c) { return c.run.steps; },
            [](PythonCase& c, long steps) { c.run.steps = steps; })
        .def_property(
            "dwellings", [](const PythonCase& c) { return c.run.building.dwellings; },
            [](PythonCase& c, const std::string& text) { c.run.building.dwellings = text; })
        .def_property(
            "occupants", [](const PythonCase& c) { return c.run.building.occupants; },
            [](PythonCase& c, const std::string& text) { c.run.building.occupants = text; })
        .def_property(
            "draw", [](const PythonCase& c) { return c.run.building.draw; },
            [](PythonCase& c, const std::string& text) { c.run.building.draw = text; })
        .def_property(
            "litres_per_person", [](const PythonCase& c) { return c.run.building.litresPerPerson; },
            [](PythonCase& c, double litres) { c.run.building.litresPerPerson = litres; })
        .def_property(
            "seed", [](const PythonCase& c) { return c.run.building.seed; },
            [](PythonCase& c, std::optional<std::uint64_t> seed) { c.run.building.seed = seed; });
    defineSiteField<&Site::latitude>(runCase, "latitude");
    defineSiteField<&Site::longitude>(runCase, "longitude");
    defineSiteField<&Site::timeZone>(runCase, "time_zone");
    defineSiteField<&Site::collectorTilt>(runCase, "tilt");
    defineSiteField<&Site::collectorAzimuth>(runCase, "azimuth");

    py::class_<PythonReferenceYear>(module, "ReferenceYear")
        .def(py::init<const PythonCase&>(), py::arg("case"), py::call_guard<py::gil_scoped_release>());

    py::class_<CancelToken>(module, "CancelToken")
        .def(py::init<>())
        .def("set", [](CancelToken& token) { token.flag.store(true); })
        .def_property_readonly("is_set", [](const CancelToken& token) { return token.flag.load(); });

    py::class_<PythonWeather>(module, "Weather")
        .def(py::init([](const PythonCase& c) { return std::make_unique<PythonWeather>(c.run); }), py::arg("case"))
        .def_readonly("warnings", &PythonWeather::warnings);

    py::class_<PythonPlan>(module, "VariantPlan")
        .def(py::init<const std::vector<std::string>&, std::vector<std::vector<std::string>>, const std::string&>(),
             py::arg("header"), py::arg("rows"), py::arg("source_name"))
        .def_property_readonly("size", [](const PythonPlan& p) { return p.plan.size(); })
        .def("describe", [](const PythonPlan& p, long number) { return p.plan.describe(p.variant(number)); })
        .def("validate", &PythonPlan::validate, py::arg("base"))
        .def("apply", &PythonPlan::apply, py::arg("number"), py::arg("base"))
        .def("header", &PythonPlan::header);
    module.def("run_variant", &runVariant, py::arg("plan"), py::arg("number"), py::arg("case"),
               py::arg("year") = nullptr, py::arg("weather") = nullptr, py::arg("draw_profile") = nullptr,
               py::arg("cancel") = nullptr, py::arg("input_text") = py::none());
    module.def("run_variants", &runVariants, py::arg("plan"), py::arg("numbers"), py::arg("cases"), py::arg("inputs"),
               py::arg("cancel") = nullptr);
    module.def("sweep", &sweepLocal, py::arg("plan"), py::arg("base"), py::arg("jobs"), py::arg("cancel") = nullptr);

    module.def(
        "nearest_name",
        [](const std::string& name, const std::vector<std::string>& candidates) -> std::optional<std::string> {
            const std::vector<std::string_view> views(candidates.begin(), candidates.end());
            const std::optional<std::string_view> nearest = runner::nearestName(name, views);
            return nearest ? std::optional<std::string>(std::string(*nearest)) : std::nullopt;
        },
        py::arg("name"), py::arg("candidates"));
    module.def("abbreviate", [](const std::string& text) { return runner::abbreviate(text); }, py::arg("text"));

    py::class_<PythonDrawProfile>(module, "DrawProfile").def(py::init<const std::string&>(), py::arg("path"));
    module.def("draw_profile_path", [](const PythonCase& c) { return runner::drawProfilePath(c.run.building); },
               py::arg("case"));

    module.def("simulate", &simulate, py::arg("case"), py::arg("every"), py::arg("year") = nullptr,
               py::arg("weather") = nullptr, py::arg("draw_profile") = nullptr, py::arg("cancel") = nullptr,
               py::arg("input_text") = py::none());
}

}  // namespace tervalo::python
