#include "runner/PlantFigures.h"

#include <algorithm>

#include "runner/PlantState.h"

namespace tervalo::runner {

bool isStagnating(double collectorOutletTemperature, double pumpCommand) {
    return collectorOutletTemperature > stagnationTemperature && pumpCommand == 0.0;
}

void PlantFiguresObserver::observePlant(long stepsDone, const PlantView& plant) {
    const PlantSample sample = samplePlantStates(plant);
    const double outletSeen = outletSeen_;
    outletSeen_ = sample.collectorOutletTemperature;
    if (stepsDone == 0) {
        return;
    }
    PlantFigures& f = figures_;
    ++f.steps;
    if (isStagnating(outletSeen, sample.pumpCommand)) {
        ++f.stagnationMinutes;
    }
    f.highestCollectorTemperature = std::max(f.highestCollectorTemperature, sample.collectorOutletTemperature);
    // The extremes run through locals and are stored once: kept in the record
    // through the loop, every one of the 32 comparisons would wait for the
    // store of the one before.
    double highestTank = f.highestTankTemperature;
    double lowestTank = f.lowestTankTemperature;
    for (int type = 0; type < dwellingTypeCount; ++type) {
        const DwellingSample& dwelling = sample.dwellings[type];
        for (const double node : dwelling.nodeTemperatures) {
            highestTank = std::max(highestTank, node);
            lowestTank = std::min(lowestTank, node);
        }
        const double shortfall = sample.tapSetpointTemperature - dwelling.tapTemperature;
        if (dwelling.tapDrawFlow > 0.0 && shortfall > comfortTolerance) {
            TapComfort& tap = f.taps[type];
            ++tap.discomfortMinutes;
            tap.worstShortfall = std::max(tap.worstShortfall, shortfall);
        }
    }
    f.highestTankTemperature = highestTank;
    f.lowestTankTemperature = lowestTank;
}

}  // namespace tervalo::runner
