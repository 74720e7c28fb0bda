#include "loads/ScaledReferenceDraw.h"

#include "loads/ReferenceDrawOff.h"

namespace tervalo::loads {

static_assert(stepsPerYear == drawOffYearMinutes, "one step a minute over the same year");

DrawFlowSeries scaledReferenceDrawFlow(const ScaledReferenceOptions& options) {
    const ReferenceDrawOff drawOff =
        ReferenceDrawOff::withMeanDailyVolume(options.occupants * options.litresPerPersonDay);
    DrawFlowSeries flow(static_cast<std::size_t>(stepsPerYear));
    for (long step = 0; step < stepsPerYear; ++step) {
        flow[static_cast<std::size_t>(step)] = drawOff.buildingDrawFlowAt(step);
    }
    return flow;
}

}  // namespace tervalo::loads
