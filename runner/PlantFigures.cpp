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
    for (int type = 0; type < dwellingTypeCount; ++type) {
        const DwellingSample& dwelling = sample.dwellings[type];
        for (const double node : dwelling.nodeTemperatures) {
            f.highestTankTemperature = std::max(f.highestTankTemperature, node);
            f.lowestTankTemperature = std::min(f.lowestTankTemperature, node);
        }
        const double shortfall = sample.tapSetpointTemperature - dwelling.tapTemperature;
        if (dwelling.tapDrawFlow > 0.0 && shortfall > comfortTolerance) {
            TapComfort& tap = f.taps[type];
            ++tap.discomfortMinutes;
            tap.worstShortfall = std::max(tap.worstShortfall, shortfall);
        }
    }
}

}  // namespace tervalo::runner
