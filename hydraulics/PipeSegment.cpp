#include "hydraulics/PipeSegment.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/NonFinite.h"
#include "core/Units.h"

namespace tervalo {

namespace {

inline constexpr double pi = 3.141592653589793;
inline constexpr double diameterPerRadius = 2.0;  // r = d / 2
inline constexpr double circleAreaDivisor = 4.0;  // cross-section pi d d / 4


}  // namespace

double pipeFlushFlow(double diameter, double length, double timeStep) {
    // Contents pi d^2/4 L rho, a third of them per step.
    return pi * diameter * diameter / circleAreaDivisor * length * pipeContentDensity / timeStep / pipeFlushFraction;
}

PipeSegmentProperties computePipeSegmentProperties(const PipeSegmentParameters& parameters) {
    const double diameter = parameters.diameter;
    const double length = parameters.length;
    const double innerRadius = diameter / diameterPerRadius;
    const double outerRadius = diameter / diameterPerRadius + parameters.insulationThickness;

    PipeSegmentProperties properties;
    properties.fluidHeatCapacity = parameters.fluidHeatCapacity;
    // Conduction through the cylindrical insulation in series with the outside
    // film, both referred to the inner surface; no inner film, no wall.
    properties.lossCoefficient =
        1.0 / (std::log(outerRadius / innerRadius) * (innerRadius / parameters.insulationConductivity) +
               (innerRadius / outerRadius) / outsideFilmCoefficient);
    properties.innerSurface = pi * diameter * length;
    properties.pipeLossCoefficient = properties.lossCoefficient * properties.innerSurface;
    properties.lossPowerCoefficient =
        wattsToKilojoulesPerHour * properties.lossCoefficient * properties.innerSurface;
    properties.flushFlow = pipeFlushFlow(diameter, length, parameters.timeStep);
    properties.contentsHeatCapacity =
        parameters.fluidHeatCapacity * pi * diameter * diameter / circleAreaDivisor * length * pipeContentDensity;
    return properties;
}

double computeFlushedOutletTemperature(double inletTemperature, double massFlow,
                                       double ambientTemperature,
                                       const PipeSegmentProperties& properties) {
    const double fluidHeatCapacity = properties.fluidHeatCapacity;
    const double pipeLossCoefficient = properties.pipeLossCoefficient;
    // Steady balance with the loss taken at the mean of inlet and outlet.
    return ((massFlow * fluidHeatCapacity - pipeLossCoefficient / meanOfTwo) * inletTemperature +
            pipeLossCoefficient * ambientTemperature) /
           (pipeLossCoefficient / meanOfTwo + massFlow * fluidHeatCapacity);
}

void computePipeSegmentRateAndLoss(double inletTemperature, double massFlow,
                                   double ambientTemperature, double meanTemperature,
                                   double outletTemperature, PipeSegmentOutputs& outputs,
                                   const PipeSegmentProperties& properties) {
    const double fluidHeatCapacity = properties.fluidHeatCapacity;
    const double pipeLossCoefficient = properties.pipeLossCoefficient;

    // A NaN flow counts as meeting the flush flow and as flowing forward.
    const bool nanFlow = isNaN(massFlow);

    if (nanFlow || properties.flushFlow <= massFlow) {
        outputs.temperatureRate = 0.0;
    } else {
        // Heat carried through minus heat lost, over the heat capacity of the contents.
        outputs.temperatureRate =
            ((-massFlow * fluidHeatCapacity) * (outletTemperature - inletTemperature) -
             pipeLossCoefficient * (meanTemperature - ambientTemperature)) /
            properties.contentsHeatCapacity;
    }

    if (nanFlow || massFlow > 0.0) {
        outputs.heatLossPower = ((inletTemperature + outletTemperature) / meanOfTwo - ambientTemperature) *
                                properties.lossPowerCoefficient;
        outputs.flowingIndicator = 1.0;
    } else {
        outputs.heatLossPower = properties.lossPowerCoefficient * (meanTemperature - ambientTemperature);
        outputs.flowingIndicator = 0.0;
    }

    outputs.flow = massFlow;
}

namespace {
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool sameParameters(const PipeSegmentParameters& a, const PipeSegmentParameters& b) {
    return sameBits(a.fluidHeatCapacity, b.fluidHeatCapacity) && sameBits(a.diameter, b.diameter) &&
           sameBits(a.timeStep, b.timeStep) && sameBits(a.insulationThickness, b.insulationThickness) &&
           sameBits(a.length, b.length) && sameBits(a.insulationConductivity, b.insulationConductivity);
}
}  // namespace

const PipeSegmentProperties& cachedPipeSegmentProperties(const PipeSegmentParameters& parameters,
                                                         PipePropertiesCache& cache) {
    if (!cache.filled || !sameParameters(parameters, cache.parameters)) {
        cache.parameters = parameters;
        cache.properties = computePipeSegmentProperties(parameters);
        cache.filled = true;
    }
    return cache.properties;
}

PipeSegmentProperties keptPipeSegmentProperties(const PipeSegmentParameters& parameters,
                                                const PipePropertiesCache& cache) {
    if (cache.filled && sameParameters(parameters, cache.parameters)) {
        return cache.properties;
    }
    return computePipeSegmentProperties(parameters);
}

void computePipeSegment(double inletTemperature, double massFlow, double ambientTemperature,
                        double meanTemperature, double outletTemperature,
                        PipeSegmentOutputs& outputs, const PipeSegmentProperties& properties) {
    outputs.flushedOutletTemperature =
        computeFlushedOutletTemperature(inletTemperature, massFlow, ambientTemperature, properties);
    computePipeSegmentRateAndLoss(inletTemperature, massFlow, ambientTemperature, meanTemperature,
                                  outletTemperature, outputs, properties);
}

void PipeSegment::initialize() {
    heldInletTemperature_.held = initialHeldInletTemperature;
    heldMassFlow_.held = initialHeldMassFlow;
    heldMeanTemperature_.held = initialHeldMeanTemperature;
    heldOutletTemperature_.held = initialHeldOutletTemperature;
    meanTemperatureIntegrator_.initialize();
    stepOutputs_ = PipeSegmentOutputs{};
    stepMeanTemperature_ = 0.0;
    stepSelectedOutletTemperature_ = 0.0;
}

double PipeSegment::output(double inletTemperature, double ambientTemperature,
                           const PipeSegmentProperties& properties) {
    const double heldInlet = heldInletTemperature_.output();
    const double heldFlow = heldMassFlow_.output();
    computePipeSegmentRateAndLoss(heldInlet, heldFlow, ambientTemperature, heldMeanTemperature_.output(),
                                  heldOutletTemperature_.output(), stepOutputs_, properties);

    // This step's inlet is the temperature the pipe takes when its flow restarts.
    stepMeanTemperature_ =
        meanTemperatureIntegrator_.output(inletTemperature, stepOutputs_.flowingIndicator);

    if (isNaN(heldFlow) || properties.flushFlow - heldFlow < 0.0) {
        // Only the flushed regime needs its steady balance (the pump stands
        // still most of the time); the same operations on the same held values.
        stepOutputs_.flushedOutletTemperature =
            computeFlushedOutletTemperature(heldInlet, heldFlow, ambientTemperature, properties);
        stepSelectedOutletTemperature_ = stepOutputs_.flushedOutletTemperature;
    } else {
        stepOutputs_.flushedOutletTemperature = flushedOutletNotSelected;
        if (heldFlow > 0.0) {
            // Linear profile: the mean lies halfway between inlet and outlet.
            stepSelectedOutletTemperature_ = meanOfTwo * stepMeanTemperature_ - heldInlet;
        } else {
            stepSelectedOutletTemperature_ = stepMeanTemperature_;
        }
    }
    return stepSelectedOutletTemperature_;
}

void PipeSegment::update(double inletTemperature, double massFlow) {
    heldInletTemperature_.update(inletTemperature);
    heldMassFlow_.update(massFlow);
    heldMeanTemperature_.update(stepMeanTemperature_);
    heldOutletTemperature_.update(stepSelectedOutletTemperature_);
    meanTemperatureIntegrator_.update(stepOutputs_.temperatureRate, stepOutputs_.flowingIndicator);
}

}  // namespace tervalo
