#include "runner/PlantFigures.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hydraulics/TapMixingValve.h"
#include "model/DrawSplit.h"

namespace tervalo::runner {

bool isStagnating(double collectorOutletTemperature, double pumpCommand) {
    return collectorOutletTemperature > stagnationTemperature && pumpCommand == 0.0;
}

namespace {

// The values the figures read after a step, from a lone model's state.
struct StateReadings {
    const ModelState& s;
    double outlet() const { return s.collector.outletTemperature(); }
    double pumpCommand() const { return s.pumpControl.heldPumpCommand(); }
    const std::array<double, tankNodeCount>& nodes(int type) const {
        return s.dwellings[type].tankState().nodeTemperatures;
    }
    double hotFraction(int type) const { return s.dwellings[type].heldHotFraction(); }
    double hotOutlet(int type) const { return s.dwellings[type].tankOutputs().hotOutletTemperature; }
};

// The same values, as a lane of ModelLanes gives them.
struct LaneReadings {
    const LanePlantReadings& r;
    double outlet() const { return r.collectorOutletTemperature; }
    double pumpCommand() const { return r.heldPumpCommand; }
    const std::array<double, tankNodeCount>& nodes(int type) const { return r.tankNodeTemperatures[type]; }
    double hotFraction(int type) const { return r.heldHotFractions[type]; }
    double hotOutlet(int type) const { return r.tankHotOutletTemperatures[type]; }
};

// Whether some tank node of the four types lies above `highest` or below
// `lowest`, as std::max and std::min would take it (a NaN node never does).
// Tested for all sixteen nodes at once, without an order: the extremes move
// in few steps, and only those go through the comparisons one by one.
template <typename Readings>
bool anyNodeOutside(const Readings& readings, double highest, double lowest) {
    static_assert(tankNodeCount % 2 == 0, "the nodes are compared two at a time");
#if defined(__SSE2__)
    const __m128d above = _mm_set1_pd(highest);
    const __m128d below = _mm_set1_pd(lowest);
    __m128d outside = _mm_setzero_pd();
    for (int type = 0; type < dwellingTypeCount; ++type) {
        const double* nodes = readings.nodes(type).data();
        for (int node = 0; node < tankNodeCount; node += 2) {
            const __m128d pair = _mm_loadu_pd(nodes + node);
            outside = _mm_or_pd(outside, _mm_or_pd(_mm_cmplt_pd(above, pair), _mm_cmplt_pd(pair, below)));
        }
    }
    return _mm_movemask_pd(outside) != 0;
#else
    bool outside = false;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        for (const double node : readings.nodes(type)) {
            outside |= (highest < node) | (node < lowest);
        }
    }
    return outside;
#endif
}

// The figures of one step, from either kind of readings: the one
// implementation of both. `outletSeen` carries the collector outlet that
// the next step's pump control reads.
template <typename Readings>
void observeStep(PlantFigures& f, double& outletSeen, long stepsDone, const Readings& readings,
                 const ExternalInputs& inputs, const Parameters& p) {
    const double outlet = readings.outlet();
    const double outletBefore = outletSeen;
    outletSeen = outlet;
    if (stepsDone == 0) {
        return;
    }
    ++f.steps;
    if (isStagnating(outletBefore, readings.pumpCommand())) {
        ++f.stagnationMinutes;
    }
    f.highestCollectorTemperature = std::max(f.highestCollectorTemperature, outlet);
    // The extremes run through locals and are stored once: kept in the record
    // through the loop, every one of the comparisons would wait for the store
    // of the one before. Taken node by node, in the order of the types and
    // the nodes, so that of equal extremes (0 and -0) the first one stays.
    double highestTank = f.highestTankTemperature;
    double lowestTank = f.lowestTankTemperature;
    if (anyNodeOutside(readings, highestTank, lowestTank)) [[unlikely]] {
        for (int type = 0; type < dwellingTypeCount; ++type) {
            for (const double node : readings.nodes(type)) {
                highestTank = std::max(highestTank, node);
                lowestTank = std::min(lowestTank, node);
            }
        }
    }
    f.highestTankTemperature = highestTank;
    f.lowestTankTemperature = lowestTank;

    // Nothing drawn, nothing short: every type's draw is then 0 (or NaN).
    if (inputs.buildingDrawFlow == 0.0) {
        return;
    }
    const DwellingTypeArray drawFlows =
        splitBuildingDrawOff(dwellingShares(p), p.drawFlowFactor, inputs.buildingDrawFlow);
    for (int type = 0; type < dwellingTypeCount; ++type) {
        if (!(drawFlows[type] > 0.0)) {
            continue;
        }
        const double tapTemperature =
            mixedTapTemperature(readings.hotFraction(type), readings.hotOutlet(type), inputs.coldWaterTemperature,
                                drawFlows[type], p.tapSetpointTemperature);
        const double shortfall = p.tapSetpointTemperature - tapTemperature;
        if (shortfall > comfortTolerance) {
            TapComfort& tap = f.taps[type];
            ++tap.discomfortMinutes;
            tap.worstShortfall = std::max(tap.worstShortfall, shortfall);
        }
    }
}

}  // namespace

// Read from the model's state directly rather than through a PlantSample:
// the same values (runner/PlantState.h), without filling the record's other
// fields every step; a tap's temperature is worked out only for a type whose
// taps draw, the only steps in which it counts.
void PlantFiguresObserver::observePlant(long stepsDone, const PlantView& plant) {
    observeStep(figures_, outletSeen_, stepsDone, StateReadings{plant.state}, plant.inputs, plant.parameters);
}

void PlantFiguresObserver::observeLane(long stepsDone, const LanePlantReadings& readings, const ExternalInputs& inputs,
                                       const Parameters& parameters) {
    observeStep(figures_, outletSeen_, stepsDone, LaneReadings{readings}, inputs, parameters);
}

}  // namespace tervalo::runner
