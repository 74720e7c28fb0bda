// A copy, for benchmarks only, of the tank call as it was before its draw-off
// was bounded: up to floor(2 / mu) - 1 sub-steps, which for a thin zone run
// for hours or never end. The copy stops at subStepLimit sub-steps and says so.
#include "bench/UnboundedStorageTank.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/NonFinite.h"
#include "core/Units.h"

namespace tervalo::bench {
namespace {

using NodeArray = std::array<double, tankNodeCount>;

// Array index of node `node`, numbered 1 (bottom) to 4 (top).
constexpr int at(int node) { return node - 1; }

// The first draw-off sub-step; sub-steps run while their number is at most subStepBound.
inline constexpr double firstSubStep = 2.0;

// Node volumes, m3, and the bound of the draw-off sub-steps. Without both
// coil heights the tank is split into equal nodes; with both, nodes 1-2 and
// 3-4 form two zones, the upper one holding upperZoneVolumeFraction of the
// volume, and the smaller zone sets how many sub-steps fit.
double splitNodeVolumes(double tankVolume, double upperZoneVolumeFraction,
                        double backupCoilHeightFraction, double solarCoilHeightFraction,
                        NodeArray& nodeVolumes) {
    if (solarCoilHeightFraction == 0.0 || backupCoilHeightFraction == 0.0) {
        for (double& volume : nodeVolumes) {
            volume = tankVolume / tankNodeCount;
        }
        return tankNodeCount;
    }
    const double x = upperZoneVolumeFraction;
    const double smallerZoneFraction = (x <= 1.0 - x || isNaN(1.0 - x)) ? x : 1.0 - x;
    const double lowerNodeVolume = ((1.0 - x) * tankVolume) / nodesPerZone;
    const double upperNodeVolume = (x * tankVolume) / nodesPerZone;
    nodeVolumes[at(1)] = lowerNodeVolume;
    nodeVolumes[at(2)] = lowerNodeVolume;
    nodeVolumes[at(3)] = upperNodeVolume;
    nodeVolumes[at(4)] = upperNodeVolume;
    return std::floor(nodesPerZone / smallerZoneFraction);
}

// The slug of one sub-step: the smallest of the volume still to draw and the
// node volumes, NaN values skipped (NaN only when all are NaN).
double smallestSlugVolume(double drawVolume, const NodeArray& nodeVolumes) {
    double slug = drawVolume;
    for (const double volume : nodeVolumes) {
        if (!isNaN(volume) && (isNaN(slug) || volume < slug)) {
            slug = volume;
        }
    }
    return slug;
}

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameBits(const NodeArray& a, const NodeArray& b) {
    for (int node = 1; node <= tankNodeCount; ++node) {
        if (!sameBits(a[at(node)], b[at(node)])) {
            return false;
        }
    }
    return true;
}

// Plug flow: every sub-step lifts a slug of water one node up, cold water
// entering node 1; each node mixes in what the node below has just received.
// Returns the volume that did not fit. A non-finite bound (a zone without
// volume) makes no sub-step, like a NaN one.
double displaceDrawOff(double drawVolume, double subStepBound, double coldTemperature,
                       const NodeArray& nodeVolumes, NodeArray& temperatures, long subStepLimit,
                       UnboundedTankCall& call) {
    if (isInfinite(subStepBound)) {
        return drawVolume;
    }
    // Counted in doubles, like the bound it is compared with.
    for (double subStep = firstSubStep; subStep <= subStepBound; subStep += 1.0) {
        if (call.subSteps == subStepLimit) {
            call.limited = true;  // the guard of this copy: stop instead of running on
            break;
        }
        call.subSteps = call.subSteps + 1;
        const double slugVolume = smallestSlugVolume(drawVolume, nodeVolumes);
        const double volumeBefore = drawVolume;
        const NodeArray temperaturesBefore = temperatures;
        drawVolume = drawVolume - slugVolume;
        double enteringTemperature = coldTemperature;
        for (int node = 1; node <= tankNodeCount; ++node) {
            const double volume = nodeVolumes[at(node)];
            double& temperature = temperatures[at(node)];
            temperature = ((volume - slugVolume) * temperature + enteringTemperature * slugVolume) / volume;
            enteringTemperature = temperature;
        }
        // A sub-step that left the draw volume and every node exactly as they
        // were will do so again: the remaining ones (many, under a two-zone
        // split with a thin zone) cannot change a bit.
        if (sameBits(drawVolume, volumeBefore) && sameBits(temperatures, temperaturesBefore)) {
            break;
        }
    }
    return drawVolume;
}

// Tank temperature seen by a coil that starts at the bottom of node `node`
// and reaches heightFraction of the tank height: node's own temperature when
// it lies within that node, otherwise the height-weighted mean of the draw-off
// means of node and node + 1. 0 without a coil height.
double coilZoneTemperature(double heightFraction, int node, const NodeArray& volumeFractions,
                           const NodeArray& temperatures, const NodeArray& meanTemperatures) {
    const double h = heightFraction;
    if (!(h > 0.0)) {
        return 0.0;
    }
    const double f = volumeFractions[at(node)];
    double zoneTemperature = 0.0;
    if (f >= h) {
        zoneTemperature = temperatures[at(node)];
    }
    if (h >= f) {
        zoneTemperature = ((h - f) * meanTemperatures[at(node + 1)] + f * meanTemperatures[at(node)]) / h;
    }
    return zoneTemperature;
}

// Volume-weighted mean of nodes first to last.
double mixedTemperature(int first, int last, const NodeArray& temperatures,
                        const NodeArray& volumes) {
    // Sum of T V, node first + 1 first: (T(k+1) V(k+1) + T(k) V(k)) + T(k+2) V(k+2) + ...
    double heat = temperatures[at(first + 1)] * volumes[at(first + 1)] +
                  temperatures[at(first)] * volumes[at(first)];
    // Sum of V, node first first: (V(k) + V(k+1)) + V(k+2) + ...
    double volume = volumes[at(first)] + volumes[at(first + 1)];
    for (int node = first + 2; node <= last; ++node) {
        heat = heat + temperatures[at(node)] * volumes[at(node)];
        volume = volume + volumes[at(node)];
    }
    return heat / volume;
}

void setTemperature(int first, int last, double temperature, NodeArray& temperatures) {
    for (int node = first; node <= last; ++node) {
        temperatures[at(node)] = temperature;
    }
}

// Removes inversions from the bottom up. Where node k + 1 is colder than
// node k the pair is mixed; first, if the pair's mean is warmer than node
// k + 2, the three are mixed, and before that all four if the mean of three
// is warmer than node k + 3. A mixed node k may end colder than node k - 1;
// that inversion stays until the next call.
void removeInversions(const NodeArray& volumes, NodeArray& temperatures) {
    NodeArray& t = temperatures;
    for (int k = 1; k <= tankNodeCount; ++k) {
        if (!(k + 1 <= tankNodeCount && t[at(k + 1)] < t[at(k)])) {
            continue;
        }
        if (k + 2 <= tankNodeCount) {
            if (mixedTemperature(k, k + 1, t, volumes) > t[at(k + 2)]) {
                if (k + 3 <= tankNodeCount && mixedTemperature(k, k + 2, t, volumes) > t[at(k + 3)]) {
                    setTemperature(k, k + 3, mixedTemperature(k, k + 3, t, volumes), t);
                }
                setTemperature(k, k + 2, mixedTemperature(k, k + 2, t, volumes), t);
            }
        }
        setTemperature(k, k + 1, mixedTemperature(k, k + 1, t, volumes), t);
    }
}

}  // namespace

UnboundedTankCall computeUnboundedStorageTank(const TankConfig& config, const TankInputs& inputs,
                                              TankState& tankState, long subStepLimit) {
    UnboundedTankCall call;
    NodeArray& t = tankState.nodeTemperatures;
    NodeArray& s = tankState.stepStartTemperatures;
    s = t;

    const double coldTemperature = inputs.coldTemperature;
    const double tankDrawFlow = inputs.drawFlow;
    const double tankVolume = config.volume;
    const double timeStep = config.timeStep;
    const double waterHeatCapacity = config.waterHeatCapacity;
    const double backupCoilHeightFraction = config.backupCoilHeightFraction;
    const double solarCoilHeightFraction = config.solarCoilHeightFraction;
    const NodeArray& heaterPowers = inputs.heaterPowers;

    NodeArray nodeVolumes{};  // m3
    const double subStepBound = splitNodeVolumes(tankVolume, config.upperZoneVolumeFraction,
                                                 backupCoilHeightFraction, solarCoilHeightFraction,
                                                 nodeVolumes);

    NodeArray nodeLossCoefficients{};  // W/K
    for (int node = 1; node <= tankNodeCount; ++node) {
        nodeLossCoefficients[at(node)] = (config.lossCoefficient * nodeVolumes[at(node)]) / tankVolume;
    }

    const double drawVolume = (tankDrawFlow * timeStep) / tankWaterDensity + inputs.carriedDrawVolume;
    const double drawHeatFlow = ((wattsToKilojoulesPerHour * tankDrawFlow) * waterHeatCapacity) *
                                (coldTemperature - t[at(tankNodeCount)]);

    const double remainingDrawVolume =
        displaceDrawOff(drawVolume, subStepBound, coldTemperature, nodeVolumes, t, subStepLimit, call);

    NodeArray volumeFractions{};
    NodeArray drawMeanTemperatures{};  // mean of a node's temperature before and after the draw-off, degC
    for (int node = 1; node <= tankNodeCount; ++node) {
        volumeFractions[at(node)] = nodeVolumes[at(node)] / tankVolume;
        drawMeanTemperatures[at(node)] = (s[at(node)] + t[at(node)]) / meanOfTwo;
    }

    const double solarZoneTemperature = coilZoneTemperature(
        solarCoilHeightFraction, solarCoilNode, volumeFractions, t, drawMeanTemperatures);
    const double backupZoneTemperature = coilZoneTemperature(
        backupCoilHeightFraction, backupCoilNode, volumeFractions, t, drawMeanTemperatures);

    const CoilExchange solarCoil =
        coilOutletTemperature(inputs.solarInletTemperature, inputs.solarFlow,
                              config.solarFluidHeatCapacity, config.solarCoilTransferCoefficient,
                              solarZoneTemperature, t[at(solarCoilNode)]);
    const CoilExchange backupCoil = coilOutletTemperature(
        inputs.backupInletTemperature, inputs.backupFlow, config.backupFluidHeatCapacity,
        config.backupCoilTransferCoefficient, backupZoneTemperature, t[at(backupCoilNode)]);

    // Each coil gives all its heat to the node where it starts.
    NodeArray solarCoilHeat{};   // W
    NodeArray backupCoilHeat{};  // W
    solarCoilHeat[at(solarCoilNode)] = solarCoil.heat;
    backupCoilHeat[at(backupCoilNode)] = backupCoil.heat;

    NodeArray losses{};  // W
    for (int node = 1; node <= tankNodeCount; ++node) {
        losses[at(node)] = (t[at(node)] - inputs.surroundingTemperature) * nodeLossCoefficients[at(node)];
    }

    for (int node = 1; node <= tankNodeCount; ++node) {
        const int i = at(node);
        t[i] = t[i] + timeStep * ((((solarCoilHeat[i] + backupCoilHeat[i]) - losses[i]) + heaterPowers[i]) /
                                  ((tankWaterDensity * waterHeatCapacity) * nodeVolumes[i]));
    }

    removeInversions(nodeVolumes, t);

    TankOutputs& outputs = call.outputs;
    outputs.nodeTemperatures = t;
    outputs.hotOutletTemperature = t[at(tankNodeCount)];
    outputs.solarCoilOutletTemperature = solarCoil.outletTemperature;
    outputs.solarCoilFlow = inputs.solarFlow;
    outputs.remainingDrawVolume = remainingDrawVolume;
    outputs.drawHeatFlow = drawHeatFlow;
    outputs.solarCoilHeatFlow = wattsToKilojoulesPerHour * solarCoil.heat;
    outputs.backupHeatFlow = wattsToKilojoulesPerHour * backupCoil.heat +
                             wattsToKilojoulesPerHour * heaterPowers[at(backupCoilNode)];
    outputs.lossHeatFlow =
        -((((losses[at(1)] + losses[at(2)]) + losses[at(3)]) + losses[at(4)]) * wattsToKilojoulesPerHour);
    return call;
}

}  // namespace tervalo::bench
