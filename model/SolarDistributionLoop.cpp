#include "model/SolarDistributionLoop.h"

namespace tervalo {

namespace {
// A pipe of the loop: its own diameter, insulation and length; the fluid,
// the step and the insulation material shared by all ten.
PipeSegmentParameters loopPipeParameters(const Parameters& parameters, double diameter,
                                         double insulationThickness, double length) {
    return {
        .fluidHeatCapacity = parameters.solarFluidHeatCapacity,
        .diameter = diameter,
        .timeStep = parameters.timeStep,
        .insulationThickness = insulationThickness,
        .length = length,
        .insulationConductivity = parameters.pipeInsulationConductivity,
    };
}
}  // namespace

PipeSegmentParameters primaryPipeParameters(const Parameters& parameters) {
    return loopPipeParameters(parameters, parameters.primaryPipeDiameter,
                              parameters.primaryPipeInsulationThickness, parameters.primaryPipeLength);
}

PipeSegmentParameters branchPipeParameters(const Parameters& parameters) {
    return loopPipeParameters(parameters, parameters.branchPipeDiameter,
                              parameters.branchPipeInsulationThickness, parameters.branchPipeLength);
}

double mixReturnTemperature(const std::array<double, dwellingTypeCount>& flows,
                            const std::array<double, dwellingTypeCount>& temperatures) {
    const double totalFlow = ((flows[0] + flows[1]) + flows[2]) + flows[3];
    if (totalFlow > 0.0) {
        const double carried = ((temperatures[0] * flows[0] + temperatures[1] * flows[1]) +
                                temperatures[2] * flows[2]) +
                               temperatures[3] * flows[3];
        return carried / totalFlow;
    }
    return temperatures[0];
}

void SolarDistributionLoop::initialize() {
    primarySupplyPipe.initialize();
    primaryReturnPipe.initialize();
}

}  // namespace tervalo
