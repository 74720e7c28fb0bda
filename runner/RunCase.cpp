#include "runner/RunCase.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loads/ReferenceDrawOff.h"
#include "model/MeterChannels.h"
#include "runner/DrawOffSource.h"
#include "runner/Observers.h"
#include "runner/EnergyAudit.h"
#include "runner/PlantFigures.h"
#include "runner/Sources.h"

namespace tervalo::runner {

namespace {

// The meters that are not finite after a run, told as one warning: the model
// takes any parameter and lets NaN and infinities run through its state (a
// zero tank volume or a negative collector area does), so a run can end
// "successfully" with figures that mean nothing.
std::string nonFiniteMetersWarning(const MeterArray& totals) {
    std::string names;
    int count = 0;
    constexpr int namesShown = 3;
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        if (std::isfinite(totals[channel])) {
            continue;
        }
        if (count < namesShown) {
            names += (count == 0 ? "" : ", ") + std::string(outputChannelTable[channel].name);
        }
        ++count;
    }
    if (count == 0) {
        return {};
    }
    if (count > namesShown) {
        names += " and " + std::to_string(count - namesShown) + " more";
    }
    return "the meters " + names + " are not finite after the run: a parameter or input outside the " +
           "range of a real plant (a zero or negative volume, area or heat capacity, say) has made the " +
           "model's figures NaN or infinite";
}

}  // namespace

namespace {

// Another source's rows until `cancel` is set.
class CancellableSource : public InputSource {
public:
    CancellableSource(InputSource& source, const std::atomic<bool>& cancel)
        : source_(source), cancel_(cancel) {}

    Status open() override { return source_.open(); }
    bool next(SourceRow& row, Status& status) override {
        if (cancel_.load(std::memory_order_relaxed)) {
            status = {StatusCode::internalError, "the run was cancelled"};
            return false;
        }
        return source_.next(row, status);
    }
    // The flag is looked at before each stretch too: a stretch is a day at most.
    std::span<const ExternalInputs> nextStretch(long most) override {
        if (cancel_.load(std::memory_order_relaxed)) {
            return {};  // next() then stops the run
        }
        return source_.nextStretch(most);
    }
    long plannedSteps() const override { return source_.plannedSteps(); }
    std::string where() const override { return source_.where(); }

private:
    InputSource& source_;
    const std::atomic<bool>& cancel_;
};

}  // namespace

Status resolveRunCase(RunCase& run) {
    Status status = resolveBuilding(run.building, run.buildingLines, run.resolvedBuilding);
    if (!status.ok()) {
        return status;
    }
    run.parameters = run.fileParameters;
    if (run.resolvedBuilding.described) {
        applyBuilding(run.resolvedBuilding.description, run.parameters);
    }
    applySettings(run.settings, run.parameters);
    return Status::success();
}

Status simulateCase(const RunCase& run, const CaseInput& input, std::span<RunObserver* const> observers,
                    RunSummary& summary, const std::atomic<bool>* cancel) {
    if (run.inputStepSeconds <= 0 || run.inputStepSeconds % stepSeconds != 0) {
        return Status::badInput("input step " + std::to_string(run.inputStepSeconds) +
                                " s: must be a positive multiple of 60 seconds, the model step");
    }
    if (run.steps < 0) {
        return Status::badInput("steps " + std::to_string(run.steps) + ": must not be negative");
    }
    MonthEndObserver monthEnds(input.months != nullptr          ? *input.months
                               : input.weather != nullptr       ? weatherCalendar(input.weather->site)
                               : input.weatherStream != nullptr ? weatherCalendar(input.weatherStream->site())
                                                                : calendar::MonthCalendar{});
    PlantFiguresObserver plant;
    EnergyAuditObserver audit(monthEnds.months());
    std::vector<RunObserver*> all(observers.begin(), observers.end());
    all.push_back(&monthEnds);
    all.push_back(&plant);
    if (input.audit) {
        all.push_back(&audit);
    }

    std::unique_ptr<DrawOffProfile> drawOff;
    const bool inputFile = input.stream != nullptr || (input.source != nullptr && input.sourceIsInputFile);
    if (replacesDrawOff(run.building, run.resolvedBuilding, inputFile)) {
        if (input.drawSeries != nullptr) {
            drawOff = std::make_unique<SeriesDrawOff>(std::span<const double>(*input.drawSeries));
        } else if (input.drawProfile != nullptr && !drawProfilePath(run.building).empty()) {
            drawOff = std::make_unique<SeriesDrawOff>(std::span<const double>(*input.drawProfile));
        } else if (Status status = makeDrawOffProfile(run.building, run.resolvedBuilding.description, run.parameters,
                                                      drawOff);
                   !status.ok()) {
            return status;
        }
    }

    std::optional<CsvSource> csv;
    std::optional<ReferenceDrawOff> referenceDrawOff;
    std::optional<WeatherSource> weather;
    std::optional<ReferenceYear> ownYear;
    std::optional<ReferenceYearSource> reference;
    InputSource* source = nullptr;
    if (input.source != nullptr) {
        source = input.source;
    } else if (input.stream != nullptr) {
        source = &csv.emplace(*input.stream, input.name, run.inputStepSeconds / stepSeconds);
    } else if (input.weatherStream != nullptr) {
        source = input.weatherStream;
    } else if (input.weather != nullptr) {
        const long steps = run.steps != 0 ? run.steps : static_cast<long>(input.weather->site.steps);
        source = &weather.emplace(input.weather->site, input.weather->plane, referenceDrawOff.emplace(), steps);
    } else {
        const ReferenceYear* year = input.year;
        if (year == nullptr) {
            year = &ownYear.emplace(ReferenceYearOptions{.site = run.site});
        }
        const long steps = run.steps != 0 ? run.steps : ReferenceYear::stepCount;
        source = &reference.emplace(*year, steps);
    }
    std::optional<DrawOffSource> withDrawOff;
    if (drawOff != nullptr) {
        source = &withDrawOff.emplace(*source, *drawOff);
    }
    std::optional<CancellableSource> cancellable;
    if (cancel != nullptr) {
        source = &cancellable.emplace(*source, *cancel);
    }

    std::optional<Simulation> ownSimulation;
    Simulation* simulation = input.simulation;
    if (simulation == nullptr) {
        simulation = &ownSimulation.emplace(run.parameters);
    } else {
        simulation->setInitialParameters(run.parameters);
    }
    Status status = simulation->run(*source, all, run.steps);
    if (!status.ok()) {
        return status;
    }
    summary = summarizeRun(simulation->stepsDone(), simulation->meters(), monthEnds.monthEnds(),
                           simulation->parameters().collectorArea, monthEnds.months());
    summary.plant = plant.figures();
    summary.audit = input.audit ? audit.audit() : EnergyAudit{};
    if (const std::string warning = nonFiniteMetersWarning(summary.totals); !warning.empty()) {
        for (RunObserver* observer : observers) {
            observer->warn(warning);
        }
    }
    if (input.weather != nullptr) {
        summary.weather = describeWeather(*input.weather);
    } else if (input.weatherStream != nullptr) {
        WeatherStream& stream = *input.weatherStream;
        summary.weather = describeWeather(stream.data(), stream.site(), stream.planeOptions(), stream.summary());
    }
    return Status::success();
}

}  // namespace tervalo::runner
