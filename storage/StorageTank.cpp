#include "storage/StorageTank.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/NonFinite.h"
#include "core/Units.h"

namespace tervalo {
namespace {

using NodeArray = std::array<double, tankNodeCount>;

// Array index of node `node`, numbered 1 (bottom) to 4 (top).
constexpr int at(int node) { return node - 1; }

// The first draw-off sub-step; sub-steps run while their number is at most subStepBound.
inline constexpr double firstSubStep = 2.0;

// Share of the volume in the smaller zone, for an upper share x.
double smallerZoneFraction(double x) { return (x <= 1.0 - x || isNaN(1.0 - x)) ? x : 1.0 - x; }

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
// 3-4 form two zones, the upper one holding the split's upper share of the
// volume, and the smaller zone sets how many sub-steps fit.
double splitNodeVolumes(double tankVolume, const TankZoneSplit& split, NodeArray& nodeVolumes) {
    if (!split.twoZones) {
        for (double& volume : nodeVolumes) {
            volume = tankVolume / tankNodeCount;
        }
        return tankNodeCount;
    }
    const double x = split.upperZoneVolumeFraction;
    const double lowerNodeVolume = ((1.0 - x) * tankVolume) / nodesPerZone;
    const double upperNodeVolume = (x * tankVolume) / nodesPerZone;
    nodeVolumes[at(1)] = lowerNodeVolume;
    nodeVolumes[at(2)] = lowerNodeVolume;
    nodeVolumes[at(3)] = upperNodeVolume;
    nodeVolumes[at(4)] = upperNodeVolume;
    return std::floor(nodesPerZone / smallerZoneFraction(x));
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

// What the draw-off of one call did.
struct DrawOff {
    double remainingVolume = 0.0;  // volume that did not fit, m3
    int subSteps = 0;              // sub-steps made
};

// An empty sub-step (slug +0) that follows a sub-step changes no bit, so the
// draw-off can end where its volume reaches +0.
//
// After a sub-step every node holds q = RN(x / V): x the double that the
// sub-step formed as numerator, V the node volume, RN rounding to nearest
// even. An empty sub-step then computes, node by node from the bottom,
//   RN(RN(RN(RN(V - 0) q) + RN(T_in 0)) / V),
// T_in the cold water or the node below, which by induction keeps its value.
// With V finite, V - 0 = V; with T_in finite, T_in 0 is a zero; with
// P = RN(V q) not zero, adding a zero leaves P and its sign. What remains is
// RN(P / V), and RN(P / V) = q whenever P is a normal double:
//   P is a double nearest to V q, and x is a double, so |P - V q| <= |x - V q|
//   and |P / V - q| <= |x / V - q|.
//   (i) q not a power of two: its neighbours lie ulp(q) on either side, and
//       RN(y) = q for every y within ulp(q) / 2 of q, the two ends included
//       when q's last bit is 0. x / V rounds to q, so it lies there, and P / V,
//       no farther from q, does too; at the distance ulp(q) / 2 itself both
//       are ties that went, or go, to the even q.
//   (ii) q = +-2^e: V q only shifts V's exponent and is exact while P is
//       normal, so P / V = q exactly.
// The claim needs q to be such a quotient. It fails for doubles in general:
// with V = 0.05, RN(RN(0.05 * 12) / 0.05) = 11.999999999999998. So the first
// sub-step of a call, whose nodes come from the step before, is always made.
//
// The guard, checked before ending: the draw volume is +0 (an empty sub-step
// turns -0 into +0, a change), the cold temperature is finite, and every V
// and every |q| lies in [2^-511, 2^511], which keeps V q in [2^-1022, 2^1022]:
// normal and not zero. V > 0 also makes the next slug the +0 draw volume.
// The range's ends are exactRoundTripLowest and exactRoundTripHighest.

// value in [2^-511, 2^511], told by one unsigned comparison of its bit
// pattern: positive doubles are ordered as their patterns, and a negative
// double, -0, a NaN or an infinity lies outside the range either way.
bool withinExactRoundTrip(double value) {
    constexpr std::uint64_t lowest = std::bit_cast<std::uint64_t>(exactRoundTripLowest);
    constexpr std::uint64_t highest = std::bit_cast<std::uint64_t>(exactRoundTripHighest);
    return std::bit_cast<std::uint64_t>(value) - lowest <= highest - lowest;
}

// The part of the guard that a call fixes: the volumes and the cold water.
bool emptySubStepsRoundTrip(double coldTemperature, const NodeArray& nodeVolumes) {
    bool exact = !isNaN(coldTemperature) && !isInfinite(coldTemperature);
    for (const double volume : nodeVolumes) {
        exact = exact && withinExactRoundTrip(volume);
    }
    return exact;
}

// The part that a sub-step leaves: no volume left, and every node in range.
bool nextSubStepChangesNothing(double drawVolume, const NodeArray& temperatures) {
    bool exact = sameBits(drawVolume, 0.0);
    for (const double temperature : temperatures) {
        exact = exact && withinExactRoundTrip(std::fabs(temperature));
    }
    return exact;
}

// Plug flow: every sub-step lifts a slug of water one node up, cold water
// entering node 1; each node mixes in what the node below has just received.
// A non-finite bound (a zone without volume) makes no sub-step, like a NaN one.
DrawOff displaceDrawOff(double drawVolume, double subStepBound, double coldTemperature,
                        const NodeArray& nodeVolumes, NodeArray& temperatures) {
    DrawOff drawOff;
    drawOff.remainingVolume = drawVolume;
    if (isInfinite(subStepBound)) {
        return drawOff;
    }
    const bool emptySubStepsExact = emptySubStepsRoundTrip(coldTemperature, nodeVolumes);
    // Counted in doubles, like the bound it is compared with.
    for (double subStep = firstSubStep; subStep <= subStepBound; subStep += 1.0) {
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
        drawOff.subSteps = drawOff.subSteps + 1;
        if (emptySubStepsExact && nextSubStepChangesNothing(drawVolume, temperatures)) {
            break;
        }
        // A sub-step that left the draw volume and every node exactly as they
        // were will do so again: the remaining ones cannot change a bit.
        if (sameBits(drawVolume, volumeBefore) && sameBits(temperatures, temperaturesBefore)) {
            break;
        }
    }
    drawOff.remainingVolume = drawVolume;
    return drawOff;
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
    // A stratified tank, the usual case, is told by one test: no pair is
    // inverted, so no mixing starts. The comparisons are those of the loop
    // below on the same values, joined without branches.
    const bool stratified = !(t[at(2)] < t[at(1)]) & !(t[at(3)] < t[at(2)]) & !(t[at(4)] < t[at(3)]);
    if (stratified) {
        return;
    }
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

namespace {
// The coil with flow: the outlet iteration. Kept out of line, so that a
// call without flow (the solar coil while the pump stands still, the backup
// coil while the thermostat is off) stays a test in the tank's step instead
// of a call that makes the step save and reload its registers.
// Outlet and heat only, two doubles returned in registers rather than
// through memory; the passes go to `passes`.
struct CoilOutletAndHeat {
    double outletTemperature = 0.0;  // degC
    double heat = 0.0;               // W
};

[[gnu::noinline]] CoilOutletAndHeat iterateCoilOutlet(double inletTemperature, double massFlow,
                                                      double fluidHeatCapacity,
                                                      double transferCoefficient,
                                                      double zoneTemperature, int& passes) {
    CoilOutletAndHeat exchange;
    passes = 0;
    if (!(massFlow > 0.0)) {
        return exchange;  // negative or NaN flow: 0 degC, no heat
    }

    const double tIn = inletTemperature;
    const double tZ = zoneTemperature;
    const double capacityFlow = massFlow * fluidHeatCapacity;  // W/K

    // The iterates X1 ... X100 and their log-mean differences. A pass needs
    // only the last two of each, and D(Xn) of a pass is D(Xn+1) of the pass
    // before, computed from the same iterate, so two places of each suffice.
    double previous = tIn - (tIn - tZ) * coilFirstIterateFraction;  // Xn
    double current = tIn - (tIn - tZ) * coilSecondIterateFraction;  // Xn+1
    if (previous == current) {
        // The inlet is at (or within rounding of) the zone temperature, where
        // the log-mean difference is 0/0: the coil exchanges nothing.
        exchange.outletTemperature = tIn;
        return exchange;
    }

    int n = 1;
    double change = 1.0;
    double previousDifference = logMeanTemperatureDifference(tIn, previous, tZ);  // D(Xn)
    while (std::fabs(change) > coilOutletTolerance && n + 2 <= coilIterateCapacity) {
        const double currentDifference = logMeanTemperatureDifference(tIn, current, tZ);  // D(Xn+1)
        const double slope = (currentDifference - previousDifference) / (current - previous);
        double next = current - (transferCoefficient * currentDifference - capacityFlow * (tIn - current)) /
                                    (slope * transferCoefficient + capacityFlow);
        // The outlet cannot pass the zone temperature.
        if (tZ < tIn && next < tZ + coilOutletTolerance) {
            next = tZ + coilOutletTolerance;
        }
        if (tZ >= tIn && next > tZ - coilOutletTolerance) {
            next = tZ - coilOutletTolerance;
        }
        change = next - current;
        previous = current;
        previousDifference = currentDifference;
        current = next;
        n = n + 1;
    }

    exchange.outletTemperature = current;
    exchange.heat = capacityFlow * (tIn - exchange.outletTemperature);
    passes = n - 1;
    return exchange;
}
}  // namespace

CoilExchange coilOutletTemperature(double inletTemperature, double massFlow,
                                   double fluidHeatCapacity, double transferCoefficient,
                                   double zoneTemperature, double nodeTemperature) {
    if (massFlow == 0.0) {
        CoilExchange exchange;
        exchange.outletTemperature = nodeTemperature;
        return exchange;
    }
    CoilExchange exchange;
    const CoilOutletAndHeat iterated = iterateCoilOutlet(inletTemperature, massFlow, fluidHeatCapacity,
                                                         transferCoefficient, zoneTemperature,
                                                         exchange.passes);
    exchange.outletTemperature = iterated.outletTemperature;
    exchange.heat = iterated.heat;
    return exchange;
}

namespace {
// Two doubles handled as one: each operation on them is the same IEEE
// operation on each lane, so every lane rounds as a lone double would.
using CoilPair = double __attribute__((vector_size(2 * sizeof(double))));
using CoilPairMask = std::int64_t __attribute__((vector_size(2 * sizeof(std::int64_t))));
inline constexpr std::size_t coilPairs = tankBankSize / 2;

// The state of two coils' outlet iterations.
struct CoilPairIteration {
    CoilPair inlet;               // T_in, degC
    CoilPair zone;                // T_z, degC
    CoilPair capacityFlow;        // m cp, W/K
    CoilPair transferCoefficient; // UA, W/K
    CoilPair previous;            // Xn, degC
    CoilPair current;             // Xn+1, degC
    CoilPair previousDifference;  // D(Xn), K
    CoilPairMask active;          // lanes still iterating
    CoilPairMask lastN;           // n of each lane after its last pass
};

// D(X) of both lanes; the logarithm lane by lane, the library's own.
CoilPair logMeanTemperatureDifferences(const CoilPair& inlet, const CoilPair& outlet, const CoilPair& zone,
                                       const CoilPairMask& wanted) {
    const CoilPair ratio = (inlet - zone) / (outlet - zone);
    CoilPair logarithm = {1.0, 1.0};
    if (wanted[0] != 0) {
        logarithm[0] = std::log(ratio[0]);
    }
    if (wanted[1] != 0) {
        logarithm[1] = std::log(ratio[1]);
    }
    return (inlet - outlet) / logarithm;
}

bool anyActive(const std::array<CoilPairIteration, coilPairs>& pairs) {
    bool any = false;
    for (const CoilPairIteration& pair : pairs) {
        any = any || pair.active[0] != 0 || pair.active[1] != 0;
    }
    return any;
}

// One pass of iterateCoilOutlet on both lanes; a lane that has stopped keeps its values.
void passCoilPair(CoilPairIteration& c, std::int64_t n) {
    const CoilPair tolerance = {coilOutletTolerance, coilOutletTolerance};
    const CoilPair currentDifference = logMeanTemperatureDifferences(c.inlet, c.current, c.zone, c.active);
    const CoilPair slope = (currentDifference - c.previousDifference) / (c.current - c.previous);
    CoilPair next = c.current - (c.transferCoefficient * currentDifference - c.capacityFlow * (c.inlet - c.current)) /
                                    (slope * c.transferCoefficient + c.capacityFlow);
    // The outlet cannot pass the zone temperature.
    next = ((c.zone < c.inlet) & (next < c.zone + tolerance)) ? c.zone + tolerance : next;
    next = ((c.zone >= c.inlet) & (next > c.zone - tolerance)) ? c.zone - tolerance : next;
    const CoilPair change = next - c.current;
    c.previous = c.active ? c.current : c.previous;
    c.previousDifference = c.active ? currentDifference : c.previousDifference;
    c.current = c.active ? next : c.current;
    c.lastN = c.active ? CoilPairMask{n + 1, n + 1} : c.lastN;
    // |change| > tolerance, false for a NaN change as for fabs.
    c.active = c.active & ((change > tolerance) | (change < -tolerance));
}

// The coils with flow: the four outlet iterations side by side, out of line
// for the same reason as iterateCoilOutlet.
[[gnu::noinline]] std::array<CoilExchange, tankBankSize> iterateCoilOutlets(
    const std::array<CoilRequest, tankBankSize>& coils) {
    std::array<CoilExchange, tankBankSize> exchanges{};
    std::array<CoilPairIteration, coilPairs> pairs{};
    std::array<bool, tankBankSize> iterated{};
    std::size_t iterating = tankBankSize;  // a lane that iterates, if any
    for (std::size_t lane = 0; lane < tankBankSize; ++lane) {
        const CoilRequest& coil = coils[lane];
        if (coil.massFlow == 0.0) {
            exchanges[lane].outletTemperature = coil.nodeTemperature;
            continue;
        }
        if (!(coil.massFlow > 0.0)) {
            continue;  // negative or NaN flow: 0 degC, no heat
        }
        const double tIn = coil.inletTemperature;
        const double tZ = coil.zoneTemperature;
        const double first = tIn - (tIn - tZ) * coilFirstIterateFraction;
        const double second = tIn - (tIn - tZ) * coilSecondIterateFraction;
        if (first == second) {
            exchanges[lane].outletTemperature = tIn;
            continue;
        }
        CoilPairIteration& pair = pairs[lane / 2];
        const std::size_t half = lane % 2;
        pair.inlet[half] = tIn;
        pair.zone[half] = tZ;
        pair.capacityFlow[half] = coil.massFlow * coil.fluidHeatCapacity;
        pair.transferCoefficient[half] = coil.transferCoefficient;
        pair.previous[half] = first;
        pair.current[half] = second;
        pair.active[half] = -1;
        iterated[lane] = true;
        iterating = lane;
    }
    if (iterating == tankBankSize) {
        return exchanges;
    }
    // A lane that does not iterate follows one that does, so that it
    // computes nothing out of range; its results are never read.
    const CoilPairIteration& model = pairs[iterating / 2];
    const std::size_t modelHalf = iterating % 2;
    for (std::size_t lane = 0; lane < tankBankSize; ++lane) {
        CoilPairIteration& pair = pairs[lane / 2];
        const std::size_t half = lane % 2;
        if (!iterated[lane]) {
            pair.inlet[half] = model.inlet[modelHalf];
            pair.zone[half] = model.zone[modelHalf];
            pair.capacityFlow[half] = model.capacityFlow[modelHalf];
            pair.transferCoefficient[half] = model.transferCoefficient[modelHalf];
            pair.previous[half] = model.previous[modelHalf];
            pair.current[half] = model.current[modelHalf];
        }
    }
    for (CoilPairIteration& pair : pairs) {
        pair.previousDifference = logMeanTemperatureDifferences(pair.inlet, pair.previous, pair.zone, pair.active);
        pair.lastN = CoilPairMask{1, 1};
    }

    int n = 1;
    while (anyActive(pairs) && n + 2 <= coilIterateCapacity) {
        for (CoilPairIteration& pair : pairs) {
            passCoilPair(pair, n);
        }
        n = n + 1;
    }

    for (std::size_t lane = 0; lane < tankBankSize; ++lane) {
        if (iterated[lane]) {
            const CoilPairIteration& pair = pairs[lane / 2];
            const std::size_t half = lane % 2;
            exchanges[lane].outletTemperature = pair.current[half];
            exchanges[lane].heat = pair.capacityFlow[half] * (pair.inlet[half] - pair.current[half]);
            exchanges[lane].passes = static_cast<int>(pair.lastN[half]) - 1;
        }
    }
    return exchanges;
}
}  // namespace

std::array<CoilExchange, tankBankSize> coilOutletTemperatures(const std::array<CoilRequest, tankBankSize>& coils) {
    bool flowing = false;
    for (const CoilRequest& coil : coils) {
        flowing = flowing || coil.massFlow != 0.0;
    }
    if (flowing) {
        return iterateCoilOutlets(coils);
    }
    std::array<CoilExchange, tankBankSize> exchanges;
    for (std::size_t lane = 0; lane < tankBankSize; ++lane) {
        exchanges[lane] = CoilExchange{.outletTemperature = coils[lane].nodeTemperature};
    }
    return exchanges;
}

TankZoneSplit splitTankZones(double upperZoneVolumeFraction, double backupCoilHeightFraction,
                             double solarCoilHeightFraction) {
    TankZoneSplit split;
    split.upperZoneVolumeFraction = upperZoneVolumeFraction;
    if (solarCoilHeightFraction == 0.0 || backupCoilHeightFraction == 0.0) {
        return split;
    }
    split.twoZones = true;
    const double x = upperZoneVolumeFraction;
    const double mu = smallerZoneFraction(x);
    // Below the smallest resolved share floor(2 / mu) exceeds the largest
    // bound (it is infinite at 0 and for the smallest denormals); negative and
    // NaN shares make no sub-step and are kept.
    if (mu >= 0.0 && !(mu >= smallestResolvedZoneFraction)) {
        split.widened = true;
        split.upperZoneVolumeFraction =
            (x <= 1.0 - x) ? smallestResolvedZoneFraction : largestResolvedUpperZoneFraction;
    }
    return split;
}

void resetStorageTank(TankState& tankState, const NodeArray& initialTemperatures) {
    tankState.nodeTemperatures = initialTemperatures;
    tankState.stepStartTemperatures = initialTemperatures;
}

double splitTankNodeVolumes(const TankConfig& config, NodeArray& nodeVolumes) {
    return splitNodeVolumes(config.volume,
                            splitTankZones(config.upperZoneVolumeFraction, config.backupCoilHeightFraction,
                                           config.solarCoilHeightFraction),
                            nodeVolumes);
}

NodeArray tankNodeVolumes(const TankConfig& config) {
    NodeArray nodeVolumes{};
    splitTankNodeVolumes(config, nodeVolumes);
    return nodeVolumes;
}

namespace {
// What the first part of a call leaves for the second.
struct TankStepWork {
    NodeArray nodeVolumes;           // m3
    NodeArray nodeLossCoefficients;  // W/K
    double drawHeatFlow;             // kJ/h
    DrawOff drawOff;
    double solarZoneTemperature;     // degC
    double backupZoneTemperature;    // degC
};

// The first part of a call: the node volumes, the draw-off and the
// temperatures the coils see.
[[gnu::always_inline]] inline TankStepWork drawOffPart(const TankConfig& config, const TankInputs& inputs,
                                                       TankState& tankState) {
    NodeArray& t = tankState.nodeTemperatures;
    NodeArray& s = tankState.stepStartTemperatures;
    s = t;

    const double coldTemperature = inputs.coldTemperature;
    const double tankDrawFlow = inputs.drawFlow;
    const double tankVolume = config.volume;
    const double waterHeatCapacity = config.waterHeatCapacity;
    const double backupCoilHeightFraction = config.backupCoilHeightFraction;
    const double solarCoilHeightFraction = config.solarCoilHeightFraction;

    TankStepWork work;
    NodeArray& nodeVolumes = work.nodeVolumes;
    const TankZoneSplit split =
        splitTankZones(config.upperZoneVolumeFraction, backupCoilHeightFraction, solarCoilHeightFraction);
    const double subStepBound = splitNodeVolumes(tankVolume, split, nodeVolumes);

    for (int node = 1; node <= tankNodeCount; ++node) {
        work.nodeLossCoefficients[at(node)] = (config.lossCoefficient * nodeVolumes[at(node)]) / tankVolume;
    }

    const double drawVolume = (tankDrawFlow * config.timeStep) / tankWaterDensity + inputs.carriedDrawVolume;
    work.drawHeatFlow = ((wattsToKilojoulesPerHour * tankDrawFlow) * waterHeatCapacity) *
                        (coldTemperature - t[at(tankNodeCount)]);

    work.drawOff = displaceDrawOff(drawVolume, subStepBound, coldTemperature, nodeVolumes, t);
    tankState.drawOffSubSteps = work.drawOff.subSteps;

    NodeArray volumeFractions;
    NodeArray drawMeanTemperatures;  // mean of a node's temperature before and after the draw-off, degC
    for (int node = 1; node <= tankNodeCount; ++node) {
        volumeFractions[at(node)] = nodeVolumes[at(node)] / tankVolume;
        drawMeanTemperatures[at(node)] = (s[at(node)] + t[at(node)]) / meanOfTwo;
    }

    work.solarZoneTemperature = coilZoneTemperature(solarCoilHeightFraction, solarCoilNode, volumeFractions, t,
                                                    drawMeanTemperatures);
    work.backupZoneTemperature = coilZoneTemperature(backupCoilHeightFraction, backupCoilNode, volumeFractions,
                                                     t, drawMeanTemperatures);
    return work;
}

// What the solar coil of a tank is given.
[[gnu::always_inline]] inline CoilRequest solarCoilRequest(const TankConfig& config, const TankInputs& inputs,
                                                           const TankState& tankState,
                                                           const TankStepWork& work) {
    return {
        .inletTemperature = inputs.solarInletTemperature,
        .massFlow = inputs.solarFlow,
        .fluidHeatCapacity = config.solarFluidHeatCapacity,
        .transferCoefficient = config.solarCoilTransferCoefficient,
        .zoneTemperature = work.solarZoneTemperature,
        .nodeTemperature = tankState.nodeTemperatures[at(solarCoilNode)],
    };
}

// The second part, given the solar coil's exchange: the backup coil, the
// node balance and the inversions.
[[gnu::always_inline]] inline TankOutputs exchangePart(const TankConfig& config, const TankInputs& inputs,
                                                       TankState& tankState, const TankStepWork& work,
                                                       const CoilExchange& solarCoil) {
    NodeArray& t = tankState.nodeTemperatures;
    const double timeStep = config.timeStep;
    const double waterHeatCapacity = config.waterHeatCapacity;
    const NodeArray& heaterPowers = inputs.heaterPowers;
    const NodeArray& nodeVolumes = work.nodeVolumes;

    const CoilExchange backupCoil = coilOutletTemperature(
        inputs.backupInletTemperature, inputs.backupFlow, config.backupFluidHeatCapacity,
        config.backupCoilTransferCoefficient, work.backupZoneTemperature, t[at(backupCoilNode)]);

    // Each coil gives all its heat to the node where it starts.
    NodeArray solarCoilHeat{};   // W
    NodeArray backupCoilHeat{};  // W
    solarCoilHeat[at(solarCoilNode)] = solarCoil.heat;
    backupCoilHeat[at(backupCoilNode)] = backupCoil.heat;

    NodeArray losses;  // W
    for (int node = 1; node <= tankNodeCount; ++node) {
        losses[at(node)] = (t[at(node)] - inputs.surroundingTemperature) * work.nodeLossCoefficients[at(node)];
    }

    for (int node = 1; node <= tankNodeCount; ++node) {
        const int i = at(node);
        t[i] = t[i] + timeStep * ((((solarCoilHeat[i] + backupCoilHeat[i]) - losses[i]) + heaterPowers[i]) /
                                  ((tankWaterDensity * waterHeatCapacity) * nodeVolumes[i]));
    }

    removeInversions(nodeVolumes, t);

    TankOutputs outputs;
    outputs.nodeTemperatures = t;
    outputs.hotOutletTemperature = t[at(tankNodeCount)];
    outputs.solarCoilOutletTemperature = solarCoil.outletTemperature;
    outputs.solarCoilFlow = inputs.solarFlow;
    outputs.remainingDrawVolume = work.drawOff.remainingVolume;
    outputs.drawHeatFlow = work.drawHeatFlow;
    outputs.solarCoilHeatFlow = wattsToKilojoulesPerHour * solarCoil.heat;
    outputs.backupHeatFlow = wattsToKilojoulesPerHour * backupCoil.heat +
                             wattsToKilojoulesPerHour * heaterPowers[at(backupCoilNode)];
    outputs.lossHeatFlow =
        -((((losses[at(1)] + losses[at(2)]) + losses[at(3)]) + losses[at(4)]) * wattsToKilojoulesPerHour);
    return outputs;
}

template <std::size_t... K>
std::array<CoilRequest, sizeof...(K)> solarCoilRequests(const std::array<TankConfig, sizeof...(K)>& configs,
                                                        const std::array<TankInputs, sizeof...(K)>& inputs,
                                                        const std::array<TankState*, sizeof...(K)>& tankStates,
                                                        const std::array<TankStepWork, sizeof...(K)>& work,
                                                        std::index_sequence<K...>) {
    return {solarCoilRequest(configs[K], inputs[K], *tankStates[K], work[K])...};
}
}  // namespace

TankOutputs computeStorageTank(const TankConfig& config, const TankInputs& inputs,
                               TankState& tankState) {
    const TankStepWork work = drawOffPart(config, inputs, tankState);
    const CoilRequest solar = solarCoilRequest(config, inputs, tankState, work);
    const CoilExchange solarCoil =
        coilOutletTemperature(solar.inletTemperature, solar.massFlow, solar.fluidHeatCapacity,
                              solar.transferCoefficient, solar.zoneTemperature, solar.nodeTemperature);
    return exchangePart(config, inputs, tankState, work, solarCoil);
}

void computeStorageTanks(const std::array<TankConfig, tankBankSize>& configs,
                         const std::array<TankInputs, tankBankSize>& inputs,
                         const std::array<TankState*, tankBankSize>& tankStates,
                         const std::array<TankOutputs*, tankBankSize>& outputs) {
    // Every draw-off, then the solar coils together, then every node balance.
    std::array<TankStepWork, tankBankSize> work;  // each one set by its draw-off
    for (std::size_t k = 0; k < tankBankSize; ++k) {
        work[k] = drawOffPart(configs[k], inputs[k], *tankStates[k]);
    }
    const std::array<CoilExchange, tankBankSize> solarCoils = coilOutletTemperatures(
        solarCoilRequests(configs, inputs, tankStates, work, std::make_index_sequence<tankBankSize>{}));
    for (std::size_t k = 0; k < tankBankSize; ++k) {
        *outputs[k] = exchangePart(configs[k], inputs[k], *tankStates[k], work[k], solarCoils[k]);
    }
}

bool withinEmptySubStepRange(double value) { return withinExactRoundTrip(value); }

void removeTankInversions(const NodeArray& volumes, NodeArray& temperatures) { removeInversions(volumes, temperatures); }

}  // namespace tervalo
