#include "storage/StorageTank.h"

#include <cmath>

#include "model/EnergyMeters.h"
#include "solar/DegreeCosine.h"

namespace tervalo {
namespace {

using NodeArray = std::array<double, tankNodeCount>;

// Array index of node `node`, numbered 1 (bottom) to 4 (top).
constexpr int at(int node) { return node - 1; }

// The first draw-off sub-step; sub-steps run while their number is at most subStepBound.
inline constexpr double firstSubStep = 2.0;

// A node's draw-off mean is the mean of two temperatures: before and after the draw-off.
inline constexpr double meanOfTwo = 2.0;

// Log-mean temperature difference of a coil whose fluid enters at
// inletTemperature and leaves at outletTemperature, over a zone at zoneTemperature:
//   D(X) = (T_in - X) / ln((T_in - T_z) / (X - T_z))
double logMeanTemperatureDifference(double inletTemperature, double outletTemperature,
                                    double zoneTemperature) {
    return (inletTemperature - outletTemperature) /
           std::log((inletTemperature - zoneTemperature) / (outletTemperature - zoneTemperature));
}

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

// Plug flow: every sub-step lifts a slug of water one node up, cold water
// entering node 1; each node mixes in what the node below has just received.
// Returns the volume that did not fit. A non-finite bound (a zone without
// volume) makes no sub-step, like a NaN one.
double displaceDrawOff(double drawVolume, double subStepBound, double coldTemperature,
                       const NodeArray& nodeVolumes, NodeArray& temperatures) {
    if (isInfinite(subStepBound)) {
        return drawVolume;
    }
    // Counted in doubles, like the bound it is compared with.
    for (double subStep = firstSubStep; subStep <= subStepBound; subStep += 1.0) {
        const double slugVolume = smallestSlugVolume(drawVolume, nodeVolumes);
        drawVolume = drawVolume - slugVolume;
        double enteringTemperature = coldTemperature;
        for (int node = 1; node <= tankNodeCount; ++node) {
            const double volume = nodeVolumes[at(node)];
            double& temperature = temperatures[at(node)];
            temperature = ((volume - slugVolume) * temperature + enteringTemperature * slugVolume) / volume;
            enteringTemperature = temperature;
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

CoilExchange coilOutletTemperature(double inletTemperature, double massFlow,
                                   double fluidHeatCapacity, double transferCoefficient,
                                   double zoneTemperature, double nodeTemperature) {
    CoilExchange exchange;
    if (massFlow == 0.0) {
        exchange.outletTemperature = nodeTemperature;
        return exchange;
    }
    if (!(massFlow > 0.0)) {
        return exchange;  // negative or NaN flow: 0 degC, no heat
    }

    const double tIn = inletTemperature;
    const double tZ = zoneTemperature;
    const double capacityFlow = massFlow * fluidHeatCapacity;  // W/K

    // Iterates X1 ... X100 and their log-mean differences, X_n at index n - 1.
    std::array<double, coilIterateCapacity> x{};
    std::array<double, coilIterateCapacity> d{};
    x[at(1)] = tIn - (tIn - tZ) * coilFirstIterateFraction;
    x[at(2)] = tIn - (tIn - tZ) * coilSecondIterateFraction;
    if (x[at(1)] == x[at(2)]) {
        // The inlet is at (or within rounding of) the zone temperature, where
        // the log-mean difference is 0/0: the coil exchanges nothing.
        exchange.outletTemperature = tIn;
        return exchange;
    }

    int n = 1;
    double change = 1.0;
    while (std::fabs(change) > coilOutletTolerance && n + 2 <= coilIterateCapacity) {
        d[at(n)] = logMeanTemperatureDifference(tIn, x[at(n)], tZ);
        d[at(n + 1)] = logMeanTemperatureDifference(tIn, x[at(n + 1)], tZ);
        const double slope = (d[at(n + 1)] - d[at(n)]) / (x[at(n + 1)] - x[at(n)]);
        double next = x[at(n + 1)] - (transferCoefficient * d[at(n + 1)] - capacityFlow * (tIn - x[at(n + 1)])) /
                                         (slope * transferCoefficient + capacityFlow);
        // The outlet cannot pass the zone temperature.
        if (tZ < tIn && next < tZ + coilOutletTolerance) {
            next = tZ + coilOutletTolerance;
        }
        if (tZ >= tIn && next > tZ - coilOutletTolerance) {
            next = tZ - coilOutletTolerance;
        }
        x[at(n + 2)] = next;
        change = next - x[at(n + 1)];
        n = n + 1;
    }

    exchange.outletTemperature = x[at(n + 1)];
    exchange.heat = capacityFlow * (tIn - exchange.outletTemperature);
    exchange.passes = n - 1;
    return exchange;
}

void resetStorageTank(TankState& tankState) { tankState.initialised = false; }

void computeStorageTank(double coldTemperature, double tankDrawFlow,
                        double solarInletTemperature, double solarFlow,
                        double backupInletTemperature, double backupFlow,
                        double surroundingTemperature, double carriedDrawVolume,
                        const std::array<double, tankNodeCount>& heaterPowers,
                        TankOutputs& outputs, TankState& tankState,
                        const std::array<double, tankNodeCount>& initialTemperatures,
                        double backupCoilTransferCoefficient, double solarCoilTransferCoefficient,
                        double tankLossCoefficient, double tankVolume, double waterHeatCapacity,
                        double backupFluidHeatCapacity, double solarFluidHeatCapacity,
                        double timeStep, double upperZoneVolumeFraction,
                        double backupCoilHeightFraction, double solarCoilHeightFraction) {
    NodeArray& t = tankState.nodeTemperatures;
    NodeArray& s = tankState.stepStartTemperatures;

    if (!tankState.initialised) {
        t = initialTemperatures;
        tankState.initialised = true;
        s = initialTemperatures;
    }
    s = t;

    NodeArray nodeVolumes{};  // m3
    const double subStepBound = splitNodeVolumes(tankVolume, upperZoneVolumeFraction,
                                                 backupCoilHeightFraction, solarCoilHeightFraction,
                                                 nodeVolumes);

    NodeArray nodeLossCoefficients{};  // W/K
    for (int node = 1; node <= tankNodeCount; ++node) {
        nodeLossCoefficients[at(node)] = (tankLossCoefficient * nodeVolumes[at(node)]) / tankVolume;
    }

    const double drawVolume = (tankDrawFlow * timeStep) / tankWaterDensity + carriedDrawVolume;
    const double drawHeatFlow = ((wattsToKilojoulesPerHour * tankDrawFlow) * waterHeatCapacity) *
                                (coldTemperature - t[at(tankNodeCount)]);

    const double remainingDrawVolume =
        displaceDrawOff(drawVolume, subStepBound, coldTemperature, nodeVolumes, t);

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
        coilOutletTemperature(solarInletTemperature, solarFlow, solarFluidHeatCapacity,
                              solarCoilTransferCoefficient, solarZoneTemperature, t[at(solarCoilNode)]);
    const CoilExchange backupCoil = coilOutletTemperature(
        backupInletTemperature, backupFlow, backupFluidHeatCapacity, backupCoilTransferCoefficient,
        backupZoneTemperature, t[at(backupCoilNode)]);

    // Each coil gives all its heat to the node where it starts.
    NodeArray solarCoilHeat{};   // W
    NodeArray backupCoilHeat{};  // W
    solarCoilHeat[at(solarCoilNode)] = solarCoil.heat;
    backupCoilHeat[at(backupCoilNode)] = backupCoil.heat;

    NodeArray losses{};  // W
    for (int node = 1; node <= tankNodeCount; ++node) {
        losses[at(node)] = (t[at(node)] - surroundingTemperature) * nodeLossCoefficients[at(node)];
    }

    for (int node = 1; node <= tankNodeCount; ++node) {
        const int i = at(node);
        t[i] = t[i] + timeStep * ((((solarCoilHeat[i] + backupCoilHeat[i]) - losses[i]) + heaterPowers[i]) /
                                  ((tankWaterDensity * waterHeatCapacity) * nodeVolumes[i]));
    }

    removeInversions(nodeVolumes, t);

    outputs.nodeTemperatures = t;
    outputs.hotOutletTemperature = t[at(tankNodeCount)];
    outputs.solarCoilOutletTemperature = solarCoil.outletTemperature;
    outputs.solarCoilFlow = solarFlow;
    outputs.remainingDrawVolume = remainingDrawVolume;
    outputs.drawHeatFlow = drawHeatFlow;
    outputs.solarCoilHeatFlow = wattsToKilojoulesPerHour * solarCoil.heat;
    outputs.backupHeatFlow = wattsToKilojoulesPerHour * backupCoil.heat +
                             wattsToKilojoulesPerHour * heaterPowers[at(backupCoilNode)];
    outputs.lossHeatFlow =
        -((((losses[at(1)] + losses[at(2)]) + losses[at(3)]) + losses[at(4)]) * wattsToKilojoulesPerHour);
}

}  // namespace tervalo
