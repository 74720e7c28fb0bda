// Four-node stratified hot-water tank with a solar coil in node 1 and a
// hydronic backup coil in node 3. One call advances one tank by one step:
//
//   1. the draw-off is pushed up through the nodes as plug flow, in up to
//      subStepBound - 1 sub-steps; the volume that does not fit is carried over.
//      Equal nodes give subStepBound = 4; with both coil heights set the tank
//      is split into two zones of two nodes and subStepBound = floor(2 / mu),
//      mu the smaller zone's share of the volume;
//   2. each coil sees a zone temperature and exchanges
//        Q = (m cp)(T_in - T_out),  T_out the root of UA * LMTD(T_out) = m cp (T_in - T_out)
//      found by a secant-like iteration on the log-mean temperature difference;
//   3. every node: T += dt * ((Q_solar + Q_backup - loss + P_el) / (rho cp V)),
//      loss = (T - T_surroundings) * UA_tank * V / V_tank;
//   4. temperature inversions are removed by mixing neighbouring nodes.
//
// Nodes are numbered 1 (bottom, cold inlet) to 4 (top, hot outlet); arrays
// hold node 1 first. Heat flows are positive into the tank.
//
// A bounded step. Each sub-step moves one slug of the thinner zone's node
// volume, so a thin zone needs many of them: 1/mu - 1/2 to move a tank's
// volume. A zone is resolved exactly while floor(2 / mu) <= maxSubStepBound,
// that is mu >= smallestResolvedZoneFraction (about 1/2048 of the tank); a
// call then makes at most maxDrawOffSubSteps = 4095 sub-steps, some 7 ns each
// (under 0.03 ms a tank, 0.12 ms for the four of a step), and every such
// configuration runs exactly as it always has. A thinner zone, one without
// volume (a share of 0, or a denormal share whose node volume underflows to
// 0) included, is widened to the thinnest zone that is resolved:
// upperZoneVolumeFraction is taken as smallestResolvedZoneFraction when the
// upper zone is the thin one, as largestResolvedUpperZoneFraction when the
// lower zone is. The draw-off then moves what the thin zone would move per
// call (just under one tank volume) in at most 4095 slugs of at least 1/4097
// of the tank; the thin nodes keep a physical heat capacity, so no node
// temperature runs away under a coil's heat or divides by a zero volume.
// Negative shares, shares above 1 and non-finite shares make no sub-step at
// all (floor(2 / mu) below 2 or NaN) and are left as given.
#pragma once

#include <array>
#include <cstddef>

namespace tervalo {

inline constexpr int tankNodeCount = 4;
inline constexpr double tankWaterDensity = 1000.0;  // kg/m3
inline constexpr int solarCoilNode = 1;
inline constexpr int backupCoilNode = 3;
inline constexpr int coilIterateCapacity = 100;  // highest index of an outlet iterate
inline constexpr double coilFirstIterateFraction = 0.99;    // X1 lies this share of (T_in - T_z) below T_in
inline constexpr double coilSecondIterateFraction = 0.999;  // X2 lies this share of (T_in - T_z) below T_in
inline constexpr double coilOutletTolerance = 0.001;  // K: last change that ends the iteration, and least gap to T_z
inline constexpr double nodesPerZone = 2.0;  // nodes in each zone of the two-zone split
inline constexpr std::array<double, tankNodeCount> initialTankTemperatures = {18.0, 18.0, 18.0, 60.0};

// Largest subStepBound of a call: sub-steps 2 to 4096, at most 4095 of them.
inline constexpr double maxSubStepBound = 4096.0;
inline constexpr int maxDrawOffSubSteps = 4095;
// Smallest share of the volume that a zone may hold and still be resolved
// exactly: the least double mu with floor(2 / mu) <= 4096, just above 2/4097.
inline constexpr double smallestResolvedZoneFraction = 0x1.ffe001ffe0021p-12;  // 0.00048816206980717604
// Largest upperZoneVolumeFraction x whose lower zone 1 - x (exact for x >= 1/2)
// is resolved exactly: the greatest double x with floor(2 / (1 - x)) <= 4096.
inline constexpr double largestResolvedUpperZoneFraction = 0x1.ffc003ffc003fp-1;  // 0.9995118379301927

struct TankState {
    std::array<double, tankNodeCount> nodeTemperatures{};       // node temperatures, degC
    std::array<double, tankNodeCount> stepStartTemperatures{};  // copy taken at the start of a call, degC
    int drawOffSubSteps = 0;  // sub-steps of the last call's draw-off, 0 to maxDrawOffSubSteps; for inspection, the step reads nothing of it
};

// What the tank's parameters fix; read from the parameter record at every step.
struct TankConfig {
    double volume = 0.0;                         // water volume of the tank, m3
    double lossCoefficient = 0.0;                // heat-loss coefficient of the whole tank, W/K
    double solarCoilTransferCoefficient = 0.0;   // UA of the solar coil, W/K
    double solarCoilHeightFraction = 0.0;        // height of the solar coil over the tank height
    double backupCoilTransferCoefficient = 0.0;  // UA of the backup coil, W/K
    double backupCoilHeightFraction = 0.0;       // height of the backup coil over the tank height, 0 for none
    double upperZoneVolumeFraction = 0.0;        // share of the volume in nodes 3 and 4 of a two-zone tank
    double waterHeatCapacity = 0.0;              // specific heat of the tank water, J/(kg K)
    double backupFluidHeatCapacity = 0.0;        // specific heat of the backup coil's heating water, J/(kg K)
    double solarFluidHeatCapacity = 0.0;         // specific heat of the solar fluid, J/(kg K)
    double timeStep = 0.0;                       // step of the draw-off volume and the node balance, s
};

// What reaches the tank in one step.
struct TankInputs {
    double coldTemperature = 0.0;         // cold water entering node 1, degC
    double drawFlow = 0.0;                // water drawn from the top, kg/s
    double solarInletTemperature = 0.0;   // solar fluid entering the solar coil, degC
    double solarFlow = 0.0;               // solar fluid through the solar coil, kg/s
    double backupInletTemperature = 0.0;  // heating water entering the backup coil, degC
    double backupFlow = 0.0;              // heating water through the backup coil, kg/s
    double surroundingTemperature = 0.0;  // air around the tank, degC
    double carriedDrawVolume = 0.0;       // draw-off volume carried over from the previous step, m3
    std::array<double, tankNodeCount> heaterPowers{};  // electric power into nodes 1 to 4, W
};

struct TankOutputs {
    std::array<double, tankNodeCount> nodeTemperatures{};  // node temperatures at the end of the call, degC
    double hotOutletTemperature = 0.0;        // node 4 at the end of the call, degC
    double solarCoilOutletTemperature = 0.0;  // solar fluid leaving the solar coil, degC
    double solarCoilFlow = 0.0;               // solar fluid through the coil, kg/s
    double remainingDrawVolume = 0.0;         // draw-off volume carried into the next call, m3
    double drawHeatFlow = 0.0;                // heat taken by the draw-off (negative), kJ/h
    double solarCoilHeatFlow = 0.0;           // heat given by the solar coil, kJ/h
    double backupHeatFlow = 0.0;              // backup coil heat plus the node-3 element, kJ/h
    double lossHeatFlow = 0.0;                // heat lost to the surroundings (negative), kJ/h
};

// The zones of a tank as a call uses them.
struct TankZoneSplit {
    bool twoZones = false;  // both coil heights set: nodes 1-2 and 3-4 form two zones
    bool widened = false;   // the thinner zone was too thin to resolve and was widened
    double upperZoneVolumeFraction = 0.0;  // share of the volume in nodes 3 and 4, as used
};

// How the call splits a tank with these parameters: the given share, or the
// nearest share that is resolved exactly when the thinner zone is too thin
// (widened is then true). Pure, cheap, and the same decision the call makes,
// so that a front end can warn once, naming the parameter and the share used.
TankZoneSplit splitTankZones(double upperZoneVolumeFraction, double backupCoilHeightFraction,
                             double solarCoilHeightFraction);

// Outlet temperature and heat of one coil.
struct CoilExchange {
    double outletTemperature = 0.0;  // fluid leaving the coil, degC
    double heat = 0.0;               // heat given to the tank, W (positive into the tank)
    int passes = 0;                  // passes of the outlet iteration made, 0 to 98
};

// Coil exchange with the fluid entering at inletTemperature over a zone at
// zoneTemperature. With flow, the outlet X is iterated from
// X1 = T_in - (T_in - T_z) 0.99 and X2 = T_in - (T_in - T_z) 0.999 towards the
// root of UA * LMTD(X) = (m cp)(T_in - X), kept at least 0.001 K on the inlet's
// side of T_z; when X1 and X2 are equal (an inlet at the zone temperature) the
// coil exchanges nothing and its outlet is its inlet. No flow gives the node
// temperature and no heat; a negative or NaN flow gives 0 degC and no heat.
CoilExchange coilOutletTemperature(double inletTemperature, double massFlow,
                                   double fluidHeatCapacity, double transferCoefficient,
                                   double zoneTemperature, double nodeTemperature);

// What one coil is given.
struct CoilRequest {
    double inletTemperature = 0.0;     // fluid entering the coil, degC
    double massFlow = 0.0;             // kg/s
    double fluidHeatCapacity = 0.0;    // J/(kg K)
    double transferCoefficient = 0.0;  // UA, W/K
    double zoneTemperature = 0.0;      // tank temperature the coil sees, degC
    double nodeTemperature = 0.0;      // the coil's node: the outlet without flow, degC
};

// Tanks advanced together by computeStorageTanks.
inline constexpr std::size_t tankBankSize = 4;

// Four coils at once, each the same as coilOutletTemperature bit for bit:
// their outlet iterations run side by side in pairs of lanes, so that the
// processor works on four chains of dependent divisions and logarithms at
// the same time instead of one after another.
std::array<CoilExchange, tankBankSize> coilOutletTemperatures(const std::array<CoilRequest, tankBankSize>& coils);

// Loads the initial node temperatures: the one way a tank starts a run.
void resetStorageTank(TankState& tankState,
                      const std::array<double, tankNodeCount>& initialTemperatures = initialTankTemperatures);

// The four node volumes that a tank of this configuration is split into, m3,
// node 1 first: what the node balance weighs each node temperature with.
std::array<double, tankNodeCount> tankNodeVolumes(const TankConfig& config);

// Advances the tank by one step from its node temperatures.
TankOutputs computeStorageTank(const TankConfig& config, const TankInputs& inputs,
                               TankState& tankState);

// Four independent tanks advanced by one step, each the same as
// computeStorageTank bit for bit: every draw-off first, then the four solar
// coils together (coilOutletTemperatures), then every node balance.
void computeStorageTanks(const std::array<TankConfig, tankBankSize>& configs,
                         const std::array<TankInputs, tankBankSize>& inputs,
                         const std::array<TankState*, tankBankSize>& tankStates,
                         const std::array<TankOutputs*, tankBankSize>& outputs);

// The node volumes of a tank of this configuration, as a call splits it,
// and the bound of its draw-off's sub-steps.
double splitTankNodeVolumes(const TankConfig& config, std::array<double, tankNodeCount>& nodeVolumes);

// The range [2^-511, 2^511] in which a node volume, and a node temperature's
// magnitude, keep an empty draw-off sub-step exact (a draw-off ends early
// only when all of them lie within it), and the test for it.
inline constexpr double exactRoundTripLowest = 0x1p-511;
inline constexpr double exactRoundTripHighest = 0x1p+511;
bool withinEmptySubStepRange(double value);

// The inversion removal of a call's end, on its own.
void removeTankInversions(const std::array<double, tankNodeCount>& volumes,
                          std::array<double, tankNodeCount>& temperatures);

}  // namespace tervalo
