// Four pipe instances in lanes, each lane what a PipeSegment gives: both
// regimes are worked out and each lane takes the one its held flow selects.
#pragma once

#include "core/ClampedIntegratorLanes.h"
#include "core/Lanes.h"
#include "core/Units.h"
#include "hydraulics/PipeSegment.h"

namespace tervalo {

// The properties of four pipes, one per lane.
struct PipeSegmentPropertiesLanes {
    Lanes fluidHeatCapacity;     // J/(kg K)
    Lanes pipeLossCoefficient;   // U A, W/K
    Lanes lossPowerCoefficient;  // (3.6 U) A, kJ/(h K)
    Lanes flushFlow;             // kg/s
    Lanes contentsHeatCapacity;  // J/K
};

// Pipe k's properties into lane k.
[[gnu::always_inline]] inline PipeSegmentPropertiesLanes packPipeSegmentProperties(
    const PipeSegmentProperties (&properties)[laneCount]) {
    const auto lanesOf = [&](double PipeSegmentProperties::*field) {
        return Lanes{properties[0].*field, properties[1].*field, properties[2].*field, properties[3].*field};
    };
    return {
        .fluidHeatCapacity = lanesOf(&PipeSegmentProperties::fluidHeatCapacity),
        .pipeLossCoefficient = lanesOf(&PipeSegmentProperties::pipeLossCoefficient),
        .lossPowerCoefficient = lanesOf(&PipeSegmentProperties::lossPowerCoefficient),
        .flushFlow = lanesOf(&PipeSegmentProperties::flushFlow),
        .contentsHeatCapacity = lanesOf(&PipeSegmentProperties::contentsHeatCapacity),
    };
}

// PipeSegmentOutputs of four pipes.
struct PipeSegmentOutputsLanes {
    Lanes temperatureRate;           // K/s
    Lanes flowingIndicator;          // 1 or 0
    Lanes flow;                      // kg/s
    Lanes heatLossPower;             // kJ/h
    Lanes flushedOutletTemperature;  // degC, NaN outside the flushed regime
};

struct PipeSegmentLanes {
    Lanes heldInletTemperature;   // degC
    Lanes heldMassFlow;           // kg/s
    Lanes heldMeanTemperature;    // degC
    Lanes heldOutletTemperature;  // degC
    ClampedIntegratorLanes meanTemperatureIntegrator;  // degC

    PipeSegmentOutputsLanes stepOutputs;  // this step's segment calculation
    Lanes stepMeanTemperature;            // degC
    Lanes stepSelectedOutletTemperature;  // degC

    [[gnu::always_inline]] void initialize() {
        heldInletTemperature = splat(initialHeldInletTemperature);
        heldMassFlow = splat(initialHeldMassFlow);
        heldMeanTemperature = splat(initialHeldMeanTemperature);
        heldOutletTemperature = splat(initialHeldOutletTemperature);
        meanTemperatureIntegrator.initialize();
        stepOutputs = PipeSegmentOutputsLanes{};
        stepMeanTemperature = splat(0.0);
        stepSelectedOutletTemperature = splat(0.0);
    }

    [[gnu::always_inline]] Lanes output(Lanes inletTemperature, Lanes ambientTemperature,
                                        const PipeSegmentPropertiesLanes& properties) {
        const Lanes heldInlet = heldInletTemperature;
        const Lanes heldFlow = heldMassFlow;
        const Lanes heldMean = heldMeanTemperature;
        const Lanes heldOutlet = heldOutletTemperature;
        const Lanes fluidHeatCapacity = properties.fluidHeatCapacity;
        const Lanes pipeLossCoefficient = properties.pipeLossCoefficient;
        const LaneMask nanFlow = isNaN(heldFlow);

        const Lanes slowRate = ((-heldFlow * fluidHeatCapacity) * (heldOutlet - heldInlet) -
                                pipeLossCoefficient * (heldMean - ambientTemperature)) /
                               properties.contentsHeatCapacity;
        stepOutputs.temperatureRate = select(nanFlow | (properties.flushFlow <= heldFlow), splat(0.0), slowRate);

        const LaneMask flowing = nanFlow | (heldFlow > splat(0.0));
        stepOutputs.heatLossPower =
            select(flowing,
                   ((heldInlet + heldOutlet) / meanOfTwo - ambientTemperature) * properties.lossPowerCoefficient,
                   properties.lossPowerCoefficient * (heldMean - ambientTemperature));
        stepOutputs.flowingIndicator = oneWhere(flowing);
        stepOutputs.flow = heldFlow;

        stepMeanTemperature = meanTemperatureIntegrator.output(inletTemperature, stepOutputs.flowingIndicator);

        const LaneMask flushed = nanFlow | (properties.flushFlow - heldFlow < splat(0.0));
        Lanes flushedOutlet = splat(flushedOutletNotSelected);
        if (anyLane(flushed)) {
            const Lanes steady = ((heldFlow * fluidHeatCapacity - pipeLossCoefficient / meanOfTwo) * heldInlet +
                                  pipeLossCoefficient * ambientTemperature) /
                                 (pipeLossCoefficient / meanOfTwo + heldFlow * fluidHeatCapacity);
            flushedOutlet = select(flushed, steady, flushedOutlet);
        }
        stepOutputs.flushedOutletTemperature = flushedOutlet;
        const Lanes slowOutlet =
            select(heldFlow > splat(0.0), meanOfTwo * stepMeanTemperature - heldInlet, stepMeanTemperature);
        stepSelectedOutletTemperature = select(flushed, flushedOutlet, slowOutlet);
        return stepSelectedOutletTemperature;
    }

    [[gnu::always_inline]] void update(Lanes inletTemperature, Lanes massFlow) {
        heldInletTemperature = inletTemperature;
        heldMassFlow = massFlow;
        heldMeanTemperature = stepMeanTemperature;
        heldOutletTemperature = stepSelectedOutletTemperature;
        meanTemperatureIntegrator.update(stepOutputs.temperatureRate, stepOutputs.flowingIndicator);
    }
};

}  // namespace tervalo
