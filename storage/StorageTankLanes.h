// Four tanks in lanes, tank k in lane k, each lane what computeStorageTank
// gives for its own tank bit for bit: the same draw-off, coils, node balance
// and inversion removal, every test taken lane by lane. A lane whose draw-off
// or coil iteration has ended keeps its values while the others go on.
//
// A step takes a bank of four tanks in three parts, so that the solar coils
// of several banks iterate together: drawOffPartLanes, then
// coilOutletTemperatures over every bank's solarCoilRequestLanes, then
// exchangePartLanes.
#pragma once

#include <array>
#include <cmath>

#include "core/Lanes.h"
#include "core/Units.h"
#include "storage/StorageTank.h"

namespace tervalo {

using NodeLanes = std::array<Lanes, tankNodeCount>;

// What the four configurations fix, worked out once when they are packed:
// the node volumes, loss shares and sub-step bound a call works out.
struct TankConfigLanes {
    Lanes volume;                         // m3
    Lanes solarCoilTransferCoefficient;   // W/K
    Lanes solarCoilHeightFraction;        // of the tank height
    Lanes backupCoilTransferCoefficient;  // W/K
    Lanes backupCoilHeightFraction;       // of the tank height
    Lanes waterHeatCapacity;              // J/(kg K)
    Lanes backupFluidHeatCapacity;        // J/(kg K)
    Lanes solarFluidHeatCapacity;         // J/(kg K)
    Lanes timeStep;                       // s
    NodeLanes nodeVolumes;                // m3
    NodeLanes nodeLossCoefficients;       // UA_tank V_i / V_tank, W/K
    NodeLanes volumeFractions;            // V_i / V_tank
    NodeLanes nodeHeatCapacities;         // (rho c) V_i, J/K
    Lanes subStepBound;                   // the draw-off's sub-steps run from 2 while at most this
    LaneMask volumesRoundTrip;            // every node volume within the exact empty sub-step's range
};

struct TankStateLanes {
    NodeLanes nodeTemperatures;       // degC
    NodeLanes stepStartTemperatures;  // degC
    LaneMask drawOffSubSteps;         // of the last call, for inspection
};

struct TankInputsLanes {
    Lanes coldTemperature;         // degC
    Lanes drawFlow;                // kg/s
    Lanes solarInletTemperature;   // degC
    Lanes solarFlow;               // kg/s
    Lanes backupInletTemperature;  // degC
    Lanes backupFlow;              // kg/s
    Lanes surroundingTemperature;  // degC
    Lanes carriedDrawVolume;       // m3
    NodeLanes heaterPowers;        // W
};

// TankOutputs of four tanks; the node temperatures are the state's.
struct TankOutputsLanes {
    Lanes hotOutletTemperature;        // degC
    Lanes solarCoilOutletTemperature;  // degC
    Lanes solarCoilFlow;               // kg/s
    Lanes remainingDrawVolume;         // m3
    Lanes drawHeatFlow;                // kJ/h
    Lanes solarCoilHeatFlow;           // kJ/h
    Lanes backupHeatFlow;              // kJ/h
    Lanes lossHeatFlow;                // kJ/h
};

[[gnu::always_inline]] inline void packTankConfigs(const std::array<TankConfig, laneCount>& configs,
                                                   TankConfigLanes& lanes) {
    lanes = TankConfigLanes{};
    for (std::size_t lane = 0; lane < laneCount; ++lane) {
        const TankConfig& config = configs[lane];
        lanes.volume[lane] = config.volume;
        lanes.solarCoilTransferCoefficient[lane] = config.solarCoilTransferCoefficient;
        lanes.solarCoilHeightFraction[lane] = config.solarCoilHeightFraction;
        lanes.backupCoilTransferCoefficient[lane] = config.backupCoilTransferCoefficient;
        lanes.backupCoilHeightFraction[lane] = config.backupCoilHeightFraction;
        lanes.waterHeatCapacity[lane] = config.waterHeatCapacity;
        lanes.backupFluidHeatCapacity[lane] = config.backupFluidHeatCapacity;
        lanes.solarFluidHeatCapacity[lane] = config.solarFluidHeatCapacity;
        lanes.timeStep[lane] = config.timeStep;
        // What a call works out at its start, from the configuration alone.
        std::array<double, tankNodeCount> nodeVolumes{};
        lanes.subStepBound[lane] = splitTankNodeVolumes(config, nodeVolumes);
        bool roundTrip = true;
        for (int i = 0; i < tankNodeCount; ++i) {
            const double volume = nodeVolumes[i];
            lanes.nodeVolumes[i][lane] = volume;
            lanes.nodeLossCoefficients[i][lane] = (config.lossCoefficient * volume) / config.volume;
            lanes.volumeFractions[i][lane] = volume / config.volume;
            lanes.nodeHeatCapacities[i][lane] = (tankWaterDensity * config.waterHeatCapacity) * volume;
            roundTrip = roundTrip && withinEmptySubStepRange(volume);
        }
        lanes.volumesRoundTrip[lane] = roundTrip ? -1 : 0;
    }
}

[[gnu::always_inline]] inline void resetStorageTankLanes(TankStateLanes& tankState) {
    for (int i = 0; i < tankNodeCount; ++i) {
        tankState.nodeTemperatures[i] = splat(initialTankTemperatures[i]);
        tankState.stepStartTemperatures[i] = splat(initialTankTemperatures[i]);
    }
    tankState.drawOffSubSteps = noLanes;
}

namespace lanes_detail {

// value in [2^-511, 2^511], lane by lane; false for a NaN, -0 and the infinities.
[[gnu::always_inline]] inline LaneMask withinExactRoundTrip(Lanes value) {
    return (value >= splat(exactRoundTripLowest)) & (value <= splat(exactRoundTripHighest));
}

// The draw-off's plug flow lane by lane: a lane makes its sub-steps while
// its own bound allows and its own tests do not end them.
[[gnu::always_inline]] inline Lanes displaceDrawOff(Lanes drawVolume, const TankConfigLanes& config,
                                                    Lanes coldTemperature, NodeLanes& temperatures,
                                                    LaneMask& subSteps) {
    const NodeLanes& nodeVolumes = config.nodeVolumes;
    const Lanes subStepBound = config.subStepBound;
    const LaneMask emptySubStepsExact =
        config.volumesRoundTrip & ~isNaN(coldTemperature) & ~isInfinite(coldTemperature);
    LaneMask active = ~isInfinite(subStepBound);
    subSteps = noLanes;
    for (Lanes subStep = splat(2.0);; subStep += 1.0) {
        active &= subStep <= subStepBound;
        if (!anyLane(active)) {
            break;
        }
        Lanes slugVolume = drawVolume;
        for (const Lanes volume : nodeVolumes) {
            slugVolume = select(~isNaN(volume) & (isNaN(slugVolume) | (volume < slugVolume)), volume, slugVolume);
        }
        const Lanes remaining = drawVolume - slugVolume;
        NodeLanes lifted;
        Lanes enteringTemperature = coldTemperature;
        for (int i = 0; i < tankNodeCount; ++i) {
            const Lanes volume = nodeVolumes[i];
            lifted[i] = ((volume - slugVolume) * temperatures[i] + enteringTemperature * slugVolume) / volume;
            enteringTemperature = lifted[i];
        }
        LaneMask nextChangesNothing = emptySubStepsExact & sameBits(remaining, splat(0.0));
        LaneMask unchanged = sameBits(remaining, drawVolume);
        for (int i = 0; i < tankNodeCount; ++i) {
            nextChangesNothing &= withinExactRoundTrip(absolute(lifted[i]));
            unchanged &= sameBits(lifted[i], temperatures[i]);
            temperatures[i] = select(active, lifted[i], temperatures[i]);
        }
        drawVolume = select(active, remaining, drawVolume);
        subSteps -= active;
        active &= ~(nextChangesNothing | unchanged);
    }
    return drawVolume;
}

// The zone temperature a coil sees, lane by lane.
[[gnu::always_inline]] inline Lanes coilZoneTemperature(Lanes heightFraction, int node,
                                                        const NodeLanes& volumeFractions,
                                                        const NodeLanes& temperatures,
                                                        const NodeLanes& meanTemperatures) {
    const Lanes h = heightFraction;
    const Lanes f = volumeFractions[node - 1];
    Lanes zoneTemperature = select(f >= h, temperatures[node - 1], splat(0.0));
    zoneTemperature = select(h >= f, ((h - f) * meanTemperatures[node] + f * meanTemperatures[node - 1]) / h,
                             zoneTemperature);
    return select(h > splat(0.0), zoneTemperature, splat(0.0));
}

// The log-mean temperature difference, the logarithm lane by lane where wanted.
[[gnu::always_inline]] inline Lanes logMeanTemperatureDifferences(Lanes inlet, Lanes outlet, Lanes zone,
                                                                  LaneMask wanted) {
    const Lanes ratio = (inlet - zone) / (outlet - zone);
    Lanes logarithm = splat(1.0);
    for (std::size_t lane = 0; lane < laneCount; ++lane) {
        if (wanted[lane] != 0) {
            logarithm[lane] = std::log(ratio[lane]);
        }
    }
    return (inlet - outlet) / logarithm;
}

}  // namespace lanes_detail

// What one coil of each lane is given.
struct CoilRequestLanes {
    Lanes inletTemperature;     // degC
    Lanes massFlow;             // kg/s
    Lanes fluidHeatCapacity;    // J/(kg K)
    Lanes transferCoefficient;  // UA, W/K
    Lanes zoneTemperature;      // degC
    Lanes nodeTemperature;      // the outlet without flow, degC
};

struct CoilExchangeLanes {
    Lanes outletTemperature;  // degC
    Lanes heat;               // W
};

// The outlet iteration of one bank of coils.
struct CoilIterationLanes {
    Lanes inlet;               // T_in, degC
    Lanes zone;                // T_z, degC
    Lanes capacityFlow;        // m cp, W/K
    Lanes transferCoefficient; // UA, W/K
    Lanes previous;            // Xn, degC
    Lanes current;             // Xn+1, degC
    Lanes previousDifference;  // D(Xn), K
    LaneMask iterated;         // lanes whose coil iterates
    LaneMask active;           // lanes still iterating
};

// The coils with flow of N banks: their outlet iterations side by side,
// every pass of every bank before the next pass. A lane that does not
// iterate follows one that does, so that it computes nothing out of range;
// its results are not taken.
template <std::size_t N>
[[gnu::noinline]] void iterateCoilOutlets(const std::array<CoilRequestLanes, N>& coils,
                                          std::array<CoilExchangeLanes, N>& exchanges) {
    std::array<CoilIterationLanes, N> banks;
    std::array<Lanes, N> first;
    std::array<Lanes, N> second;
    std::size_t modelBank = N;
    std::size_t modelLane = 0;
    for (std::size_t b = 0; b < N; ++b) {
        const CoilRequestLanes& coil = coils[b];
        const Lanes inlet = coil.inletTemperature;
        const Lanes zone = coil.zoneTemperature;
        first[b] = inlet - (inlet - zone) * coilFirstIterateFraction;
        second[b] = inlet - (inlet - zone) * coilSecondIterateFraction;
        const LaneMask positive = coil.massFlow > splat(0.0);
        const LaneMask equal = first[b] == second[b];
        // An inlet at the zone temperature: no heat, the outlet is the inlet.
        exchanges[b].outletTemperature = select(positive & equal, inlet, exchanges[b].outletTemperature);
        banks[b].iterated = positive & ~equal;
        for (std::size_t lane = 0; modelBank == N && lane < laneCount; ++lane) {
            if (banks[b].iterated[lane] != 0) {
                modelBank = b;
                modelLane = lane;
            }
        }
    }
    if (modelBank == N) {
        return;
    }
    const CoilRequestLanes& model = coils[modelBank];
    const double modelInlet = model.inletTemperature[modelLane];
    const double modelZone = model.zoneTemperature[modelLane];
    const double modelCapacityFlow = model.massFlow[modelLane] * model.fluidHeatCapacity[modelLane];
    const double modelTransfer = model.transferCoefficient[modelLane];
    const double modelFirst = first[modelBank][modelLane];
    const double modelSecond = second[modelBank][modelLane];
    for (std::size_t b = 0; b < N; ++b) {
        CoilIterationLanes& c = banks[b];
        const CoilRequestLanes& coil = coils[b];
        const LaneMask own = c.iterated;
        c.inlet = select(own, coil.inletTemperature, splat(modelInlet));
        c.zone = select(own, coil.zoneTemperature, splat(modelZone));
        c.capacityFlow = select(own, coil.massFlow * coil.fluidHeatCapacity, splat(modelCapacityFlow));
        c.transferCoefficient = select(own, coil.transferCoefficient, splat(modelTransfer));
        c.previous = select(own, first[b], splat(modelFirst));
        c.current = select(own, second[b], splat(modelSecond));
        c.active = own;
        c.previousDifference = lanes_detail::logMeanTemperatureDifferences(c.inlet, c.previous, c.zone, c.active);
    }
    const Lanes tolerance = splat(coilOutletTolerance);
    const auto anyActive = [&] {
        LaneMask any = noLanes;
        for (const CoilIterationLanes& c : banks) {
            any |= c.active;
        }
        return anyLane(any);
    };
    for (int n = 1; anyActive() && n + 2 <= coilIterateCapacity; ++n) {
        for (CoilIterationLanes& c : banks) {
            const Lanes currentDifference =
                lanes_detail::logMeanTemperatureDifferences(c.inlet, c.current, c.zone, c.active);
            const Lanes slope = (currentDifference - c.previousDifference) / (c.current - c.previous);
            Lanes next = c.current - (c.transferCoefficient * currentDifference -
                                      c.capacityFlow * (c.inlet - c.current)) /
                                         (slope * c.transferCoefficient + c.capacityFlow);
            // The outlet cannot pass the zone temperature.
            next = select((c.zone < c.inlet) & (next < c.zone + tolerance), c.zone + tolerance, next);
            next = select((c.zone >= c.inlet) & (next > c.zone - tolerance), c.zone - tolerance, next);
            const Lanes change = next - c.current;
            c.previous = select(c.active, c.current, c.previous);
            c.previousDifference = select(c.active, currentDifference, c.previousDifference);
            c.current = select(c.active, next, c.current);
            // |change| > tolerance, false for a NaN change as for fabs.
            c.active &= (change > tolerance) | (change < -tolerance);
        }
    }
    for (std::size_t b = 0; b < N; ++b) {
        const CoilIterationLanes& c = banks[b];
        exchanges[b].outletTemperature = select(c.iterated, c.current, exchanges[b].outletTemperature);
        exchanges[b].heat = select(c.iterated, c.capacityFlow * (c.inlet - c.current), exchanges[b].heat);
    }
}

// coilOutletTemperature lane by lane, for N banks of coils at once.
template <std::size_t N>
[[gnu::always_inline]] inline std::array<CoilExchangeLanes, N> coilOutletTemperatures(
    const std::array<CoilRequestLanes, N>& coils) {
    std::array<CoilExchangeLanes, N> exchanges;
    LaneMask flowing = noLanes;
    for (std::size_t b = 0; b < N; ++b) {
        const LaneMask noFlow = coils[b].massFlow == splat(0.0);
        // No flow: the node temperature; a negative or NaN flow: 0 degC; no heat either way.
        exchanges[b] = {.outletTemperature = select(noFlow, coils[b].nodeTemperature, splat(0.0)),
                        .heat = splat(0.0)};
        flowing |= ~noFlow;
    }
    if (anyLane(flowing)) {
        iterateCoilOutlets(coils, exchanges);
    }
    return exchanges;
}

// What the first part of a call leaves for the second.
struct TankStepWorkLanes {
    Lanes drawHeatFlow;           // kJ/h
    Lanes remainingDrawVolume;    // m3
    Lanes solarZoneTemperature;   // degC
    Lanes backupZoneTemperature;  // degC
};

// The draw-off and the zone temperatures the coils see.
[[gnu::always_inline]] inline TankStepWorkLanes drawOffPartLanes(const TankConfigLanes& config,
                                                                 const TankInputsLanes& inputs,
                                                                 TankStateLanes& tankState) {
    using namespace lanes_detail;
    NodeLanes& t = tankState.nodeTemperatures;
    NodeLanes& s = tankState.stepStartTemperatures;
    s = t;

    const Lanes coldTemperature = inputs.coldTemperature;
    const Lanes tankDrawFlow = inputs.drawFlow;
    const Lanes drawVolume = (tankDrawFlow * config.timeStep) / tankWaterDensity + inputs.carriedDrawVolume;
    TankStepWorkLanes work;
    work.drawHeatFlow = ((wattsToKilojoulesPerHour * tankDrawFlow) * config.waterHeatCapacity) *
                        (coldTemperature - t[tankNodeCount - 1]);
    work.remainingDrawVolume = displaceDrawOff(drawVolume, config, coldTemperature, t, tankState.drawOffSubSteps);

    NodeLanes drawMeanTemperatures;
    for (int i = 0; i < tankNodeCount; ++i) {
        drawMeanTemperatures[i] = (s[i] + t[i]) / meanOfTwo;
    }
    work.solarZoneTemperature = coilZoneTemperature(config.solarCoilHeightFraction, solarCoilNode,
                                                    config.volumeFractions, t, drawMeanTemperatures);
    work.backupZoneTemperature = coilZoneTemperature(config.backupCoilHeightFraction, backupCoilNode,
                                                     config.volumeFractions, t, drawMeanTemperatures);
    return work;
}

// What the solar coil of the four tanks is given.
[[gnu::always_inline]] inline CoilRequestLanes solarCoilRequestLanes(const TankConfigLanes& config,
                                                                                   const TankInputsLanes& inputs,
                                                                                   const TankStateLanes& tankState,
                                                                                   const TankStepWorkLanes& work) {
    return {
        .inletTemperature = inputs.solarInletTemperature,
        .massFlow = inputs.solarFlow,
        .fluidHeatCapacity = config.solarFluidHeatCapacity,
        .transferCoefficient = config.solarCoilTransferCoefficient,
        .zoneTemperature = work.solarZoneTemperature,
        .nodeTemperature = tankState.nodeTemperatures[solarCoilNode - 1],
    };
}

// Given the solar coil's exchange: the backup coil, the node balance and
// the inversions.
[[gnu::always_inline]] inline TankOutputsLanes exchangePartLanes(const TankConfigLanes& config,
                                                                 const TankInputsLanes& inputs,
                                                                 TankStateLanes& tankState,
                                                                 const TankStepWorkLanes& work,
                                                                 const CoilExchangeLanes& solarCoil) {
    NodeLanes& t = tankState.nodeTemperatures;
    const CoilExchangeLanes backupCoil = coilOutletTemperatures<1>({CoilRequestLanes{
        .inletTemperature = inputs.backupInletTemperature,
        .massFlow = inputs.backupFlow,
        .fluidHeatCapacity = config.backupFluidHeatCapacity,
        .transferCoefficient = config.backupCoilTransferCoefficient,
        .zoneTemperature = work.backupZoneTemperature,
        .nodeTemperature = t[backupCoilNode - 1],
    }})[0];
    // Each coil gives all its heat to the node where it starts; the other
    // nodes add a zero, as a lone tank does.
    NodeLanes solarCoilHeat;
    NodeLanes backupCoilHeat;
    solarCoilHeat.fill(splat(0.0));
    backupCoilHeat.fill(splat(0.0));
    solarCoilHeat[solarCoilNode - 1] = solarCoil.heat;
    backupCoilHeat[backupCoilNode - 1] = backupCoil.heat;

    NodeLanes losses;
    for (int i = 0; i < tankNodeCount; ++i) {
        losses[i] = (t[i] - inputs.surroundingTemperature) * config.nodeLossCoefficients[i];
    }
    for (int i = 0; i < tankNodeCount; ++i) {
        t[i] = t[i] + config.timeStep * ((((solarCoilHeat[i] + backupCoilHeat[i]) - losses[i]) +
                                           inputs.heaterPowers[i]) /
                                          config.nodeHeatCapacities[i]);
    }

    // Inversions are rare: a lane that has one is mixed as a lone tank is.
    LaneMask stratified = allLanes;
    for (int i = 0; i + 1 < tankNodeCount; ++i) {
        stratified &= ~(t[i + 1] < t[i]);
    }
    if (!everyLane(stratified)) {
        for (std::size_t lane = 0; lane < laneCount; ++lane) {
            if (stratified[lane] == 0) {
                std::array<double, tankNodeCount> volumes;
                std::array<double, tankNodeCount> temperatures;
                for (int i = 0; i < tankNodeCount; ++i) {
                    volumes[i] = config.nodeVolumes[i][lane];
                    temperatures[i] = t[i][lane];
                }
                removeTankInversions(volumes, temperatures);
                for (int i = 0; i < tankNodeCount; ++i) {
                    t[i][lane] = temperatures[i];
                }
            }
        }
    }

    TankOutputsLanes outputs;
    outputs.drawHeatFlow = work.drawHeatFlow;
    outputs.remainingDrawVolume = work.remainingDrawVolume;
    outputs.hotOutletTemperature = t[tankNodeCount - 1];
    outputs.solarCoilOutletTemperature = solarCoil.outletTemperature;
    outputs.solarCoilFlow = inputs.solarFlow;
    outputs.solarCoilHeatFlow = wattsToKilojoulesPerHour * solarCoil.heat;
    outputs.backupHeatFlow = wattsToKilojoulesPerHour * backupCoil.heat +
                             wattsToKilojoulesPerHour * inputs.heaterPowers[backupCoilNode - 1];
    outputs.lossHeatFlow = -((((losses[0] + losses[1]) + losses[2]) + losses[3]) * wattsToKilojoulesPerHour);
    return outputs;
}

}  // namespace tervalo
