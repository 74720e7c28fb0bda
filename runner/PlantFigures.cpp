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

// Whether some tank node of the four types lies above `highest` or below
// `lowest`, as std::max and std::min would take it (a NaN node never does).
// Tested for all sixteen nodes at once, without an order: the extremes move
// in few steps, and only those go through the comparisons one by one.
bool anyNodeOutside(const std::array<DwellingUnit, dwellingTypeCount>& dwellings, double highest, double lowest) {
    static_assert(tankNodeCount % 2 == 0, "the nodes are compared two at a time");
#if defined(__SSE2__)
    const __m128d above = _mm_set1_pd(highest);
    const __m128d below = _mm_set1_pd(lowest);
    __m128d outside = _mm_setzero_pd();
    for (const DwellingUnit& dwelling : dwellings) {
        const double* nodes = dwelling.tankState().nodeTemperatures.data();
        for (int node = 0; node < tankNodeCount; node += 2) {
            const __m128d pair = _mm_loadu_pd(nodes + node);
            outside = _mm_or_pd(outside, _mm_or_pd(_mm_cmplt_pd(above, pair), _mm_cmplt_pd(pair, below)));
        }
    }
    return _mm_movemask_pd(outside) != 0;
#else
    bool outside = false;
    for (const DwellingUnit& dwelling : dwellings) {
        for (const double node : dwelling.tankState().nodeTemperatures) {
            outside |= (highest < node) | (node < lowest);
        }
    }
    return outside;
#endif
}

}  // namespace

// Read from the model's state directly rather than through a PlantSample:
// the same values (runner/PlantState.h), without filling the record's other
// fields every step; a tap's temperature is worked out only for a type whose
// taps draw, the only steps in which it counts.
void PlantFiguresObserver::observePlant(long stepsDone, const PlantView& plant) {
    const ModelState& s = plant.state;
    const double outlet = s.collector.outletTemperature();
    const double outletSeen = outletSeen_;
    outletSeen_ = outlet;
    if (stepsDone == 0) {
        return;
    }
    const Parameters& p = plant.parameters;
    PlantFigures& f = figures_;
    ++f.steps;
    if (isStagnating(outletSeen, s.pumpControl.heldPumpCommand())) {
        ++f.stagnationMinutes;
    }
    f.highestCollectorTemperature = std::max(f.highestCollectorTemperature, outlet);
    // The extremes run through locals and are stored once: kept in the record
    // through the loop, every one of the comparisons would wait for the store
    // of the one before. Taken node by node, in the order of the types and
    // the nodes, so that of equal extremes (0 and -0) the first one stays.
    double highestTank = f.highestTankTemperature;
    double lowestTank = f.lowestTankTemperature;
    if (anyNodeOutside(s.dwellings, highestTank, lowestTank)) [[unlikely]] {
        for (const DwellingUnit& dwelling : s.dwellings) {
            for (const double node : dwelling.tankState().nodeTemperatures) {
                highestTank = std::max(highestTank, node);
                lowestTank = std::min(lowestTank, node);
            }
        }
    }
    f.highestTankTemperature = highestTank;
    f.lowestTankTemperature = lowestTank;

    // Nothing drawn, nothing short: every type's draw is then 0 (or NaN).
    if (plant.inputs.buildingDrawFlow == 0.0) {
        return;
    }
    const DwellingTypeArray drawFlows =
        splitBuildingDrawOff(dwellingShares(p), p.drawFlowFactor, plant.inputs.buildingDrawFlow);
    for (int type = 0; type < dwellingTypeCount; ++type) {
        if (!(drawFlows[type] > 0.0)) {
            continue;
        }
        const DwellingUnit& dwelling = s.dwellings[type];
        const double tapTemperature =
            mixedTapTemperature(dwelling.heldHotFraction(), dwelling.tankOutputs().hotOutletTemperature,
                                plant.inputs.coldWaterTemperature, drawFlows[type], p.tapSetpointTemperature);
        const double shortfall = p.tapSetpointTemperature - tapTemperature;
        if (shortfall > comfortTolerance) {
            TapComfort& tap = f.taps[type];
            ++tap.discomfortMinutes;
            tap.worstShortfall = std::max(tap.worstShortfall, shortfall);
        }
    }
}

}  // namespace tervalo::runner
