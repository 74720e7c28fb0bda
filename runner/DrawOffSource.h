// The building's draw-off put into any weather: a source that passes another
// source's inputs through and replaces their buildingDrawFlow step by step
// with a draw-off profile's.
//
//   for each day of 1,440 steps (step 0 at 00:00 on 1 January):
//       read the inner source's rows that cover the day (the last day may be short)
//       flow of the day = profile(first step, the day's coldWaterTemperature)
//       yield the day one step at a time: the inner inputs with that flow,
//       a row's parameter changes with its first step
//
// Rows that the inner source lends in stretches are read and lent on as
// stretches too, the same steps without a call for each.
//
// A day is read before it is yielded because a tapping's volume follows the
// cold water of the step it starts in, and the day's flows are complete only
// when all of its tappings are known. The inner source's failure comes after
// the steps read before it, as it would without the draw-off.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "loads/DrawProfile.h"
#include "loads/TappingCycle.h"
#include "runner/Simulation.h"

namespace tervalo::runner {

inline constexpr long drawOffDaySteps = loads::stepsPerDay;  // steps read ahead of the model

// The building's draw-off of each step, l/h of mixed water at the tap set-point.
class DrawOffProfile {
public:
    virtual ~DrawOffProfile() = default;

    // The flows of the `flow.size()` steps from `firstStep` on (a multiple of
    // 1,440, the start of a day); `coldWater` holds the same steps' cold
    // water, degC. Called day after day from step 0 on.
    virtual void fillDay(long firstStep, std::span<const double> coldWater, std::span<double> flow) = 0;
};

// A profile computed beforehand, repeated when the run is longer: its own,
// or one that a host keeps for many runs and that outlives this one.
class SeriesDrawOff : public DrawOffProfile {
public:
    explicit SeriesDrawOff(loads::DrawFlowSeries flow) : own_(std::move(flow)), flow_(own_) {}
    explicit SeriesDrawOff(std::span<const double> shared) : flow_(shared) {}
    SeriesDrawOff(const SeriesDrawOff&) = delete;
    SeriesDrawOff& operator=(const SeriesDrawOff&) = delete;

    void fillDay(long firstStep, std::span<const double> coldWater, std::span<double> flow) override;

private:
    loads::DrawFlowSeries own_;     // the series when it is its own
    std::span<const double> flow_;  // l/h per step, at least one step: own_ or the shared series
};

// The tapping cycles of every dwelling, each tapping's volume set by the cold
// water of the step it starts in.
class TappingDrawOff : public DrawOffProfile {
public:
    explicit TappingDrawOff(const loads::TappingOptions& options);

    void fillDay(long firstStep, std::span<const double> coldWater, std::span<double> flow) override;

private:
    loads::TappingSchedule schedule_;                   // the dwellings' shifted cycles
    loads::DrawFlowSeries year_;                        // tappings added but not yet yielded, l/h per step of the year
    std::array<double, loads::stepsPerDay> coldDay_{};  // the day's cold water, the last step repeated past a short day
};

class DrawOffSource : public InputSource {
public:
    // Neither `inner` nor `profile` is owned; both outlive the source.
    DrawOffSource(InputSource& inner, DrawOffProfile& profile)
        : inner_(inner), profile_(profile), inputs_(static_cast<std::size_t>(drawOffDaySteps)) {}

    Status open() override { return inner_.open(); }
    bool next(SourceRow& row, Status& status) override;
    // The rest of a stretch that the inner source lent, with the profile's flows.
    std::span<const ExternalInputs> nextStretch(long most) override;
    long plannedSteps() const override { return inner_.plannedSteps(); }
    std::string where() const override { return where_; }

private:
    struct HeldRow {
        SourceRow row;      // the inner row, its steps those not yet yielded
        std::string where;  // the inner source's position of it
        bool started = false;  // a step of it was yielded, so its changes are done
        bool lent = false;  // a stretch the inner source lent: row.steps rows of one step, inputs in inputs_
    };

    // Reads the next day; false when the inner source has nothing more.
    bool readDay();

    InputSource& inner_;
    DrawOffProfile& profile_;
    std::deque<HeldRow> rows_;                          // inner rows of the day being yielded and beyond
    std::array<double, loads::stepsPerDay> cold_{};    // the day's cold water, degC
    std::array<double, loads::stepsPerDay> flow_{};    // the day's draw-off, l/h
    std::vector<ExternalInputs> inputs_;                // the day's inputs with that draw-off, a day's room
    long dayLength_ = 0;                                // steps of the day being yielded
    long dayStep_ = 0;                                  // its next step
    long firstStep_ = 0;                                // the day's first step from the start
    bool innerDone_ = false;                            // the inner source has ended
    Status innerStatus_;                                // how it ended
    std::string where_;                                 // position of the last row yielded
};

}  // namespace tervalo::runner
