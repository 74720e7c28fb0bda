#include "hydraulics/SolarDistributionLoop.h"

namespace tervalo {

PipeSegmentParameters primaryPipeParameters(const Parameters& parameters) {
    PipeSegmentParameters pipe;
    pipe.fluidHeatCapacity = parameters.solarFluidHeatCapacity;
    pipe.diameter = parameters.primaryPipeDiameter;
    pipe.timeStep = parameters.timeStep;
    pipe.insulationThickness = parameters.primaryPipeInsulationThickness;
    pipe.length = parameters.primaryPipeLength;
    pipe.insulationConductivity = parameters.pipeInsulationConductivity;
    return pipe;
}

PipeSegmentParameters branchPipeParameters(const Parameters& parameters) {
    PipeSegmentParameters pipe;
    pipe.fluidHeatCapacity = parameters.solarFluidHeatCapacity;
    pipe.diameter = parameters.branchPipeDiameter;
    pipe.timeStep = parameters.timeStep;
    pipe.insulationThickness = parameters.branchPipeInsulationThickness;
    pipe.length = parameters.branchPipeLength;
    pipe.insulationConductivity = parameters.pipeInsulationConductivity;
    return pipe;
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
