/*
 * Tervalo: fixed-step (60 s) model of a collective solar water-heating
 * installation. Public interface of the shared library.
 *
 * A host includes this header (C or C++), calls Tervalo_initialize once,
 * then for every 60 s of simulated time writes the six fields of Tervalo_U,
 * calls Tervalo_step and reads the 33 cumulative meters of Tervalo_Y. It may
 * change any field of Tervalo_P between steps; the change acts from the next
 * step on. Tervalo_Y after step n holds the energies of steps 1 to n-1.
 *
 * The records are plain data addressed by field position: the order and the
 * width (IEEE 754 double, 8 bytes) of every field are part of the interface.
 */
#ifndef TERVALO_H
#define TERVALO_H

#include <stddef.h>

/* The one place that decides how the eight names leave the library. */
#if defined(_WIN32)
#  if defined(TERVALO_BUILDING_LIBRARY)
#    define TERVALO_API
#  else
#    define TERVALO_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define TERVALO_API __attribute__((visibility("default")))
#else
#  define TERVALO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The 80 parameters; the host owns them, the model reads them at every use. */
typedef struct Parameters {
    double buildingDrawWeight;              /* divisor of the shares by which the building draw-off and the loop flow are split among the dwelling types */
    double dwellingDrawWeight1;             /* weight of one dwelling of type 1 in those splits */
    double dwellingDrawWeight2;             /* weight of one dwelling of type 2 in those splits */
    double dwellingDrawWeight3;             /* weight of one dwelling of type 3 in those splits */
    double dwellingDrawWeight4;             /* weight of one dwelling of type 4 in those splits */
    double collectorHeatCapacity;           /* effective heat capacity of the collector field per m2, J/(m2 K) */
    double drawFlowFactor;                  /* factor on the building draw-off before it is split */
    double collectorSpecificFlow;           /* loop flow per m2 of collector while the pump runs, kg/(h m2) */
    double branchPipeDiameter;              /* inside diameter of the eight branch pipes, m */
    double primaryPipeDiameter;             /* inside diameter of the two primary pipes, m */
    double branchPipeLength;                /* length of each branch pipe, m */
    double primaryPipeLength;               /* length of each primary pipe, m */
    double dwellingCount1;                  /* number of dwellings of type 1; multiplies the type's powers in the meters */
    double dwellingCount2;                  /* number of dwellings of type 2; multiplies the type's powers in the meters */
    double dwellingCount3;                  /* number of dwellings of type 3; multiplies the type's powers in the meters */
    double dwellingCount4;                  /* number of dwellings of type 4; multiplies the type's powers in the meters */
    double electricBackupPower1Node1;       /* electric backup power in node 1 (bottom) of the type-1 tank, W */
    double electricBackupPower1Node2;       /* electric backup power in node 2 of the type-1 tank, W */
    double electricBackupPower1Node3;       /* electric backup power in node 3 of the type-1 tank, W */
    double electricBackupPower1Node4;       /* electric backup power in node 4 (top) of the type-1 tank, W */
    double electricBackupPower2Node1;       /* electric backup power in node 1 (bottom) of the type-2 tank, W */
    double electricBackupPower2Node2;       /* electric backup power in node 2 of the type-2 tank, W */
    double electricBackupPower2Node3;       /* electric backup power in node 3 of the type-2 tank, W */
    double electricBackupPower2Node4;       /* electric backup power in node 4 (top) of the type-2 tank, W */
    double electricBackupPower3Node1;       /* electric backup power in node 1 (bottom) of the type-3 tank, W */
    double electricBackupPower3Node2;       /* electric backup power in node 2 of the type-3 tank, W */
    double electricBackupPower3Node3;       /* electric backup power in node 3 of the type-3 tank, W */
    double electricBackupPower3Node4;       /* electric backup power in node 4 (top) of the type-3 tank, W */
    double electricBackupPower4Node1;       /* electric backup power in node 1 (bottom) of the type-4 tank, W */
    double electricBackupPower4Node2;       /* electric backup power in node 2 of the type-4 tank, W */
    double electricBackupPower4Node3;       /* electric backup power in node 3 of the type-4 tank, W */
    double electricBackupPower4Node4;       /* electric backup power in node 4 (top) of the type-4 tank, W */
    double tapSetpointTemperature;          /* set temperature of every tap mixing valve, degC */
    double backupSetpointTemperature1;      /* thermostat set temperature of the type-1 tank; plus 10 K, the supply temperature of its backup coil, degC */
    double backupSetpointTemperature2;      /* thermostat set temperature of the type-2 tank; plus 10 K, the supply temperature of its backup coil, degC */
    double backupSetpointTemperature3;      /* thermostat set temperature of the type-3 tank; plus 10 K, the supply temperature of its backup coil, degC */
    double backupSetpointTemperature4;      /* thermostat set temperature of the type-4 tank; plus 10 K, the supply temperature of its backup coil, degC */
    double tankLossCoefficient1;            /* heat-loss coefficient of the type-1 tank, W/K */
    double tankLossCoefficient2;            /* heat-loss coefficient of the type-2 tank, W/K */
    double tankLossCoefficient3;            /* heat-loss coefficient of the type-3 tank, W/K */
    double tankLossCoefficient4;            /* heat-loss coefficient of the type-4 tank, W/K */
    double backupCoilTransferCoefficient1;  /* heat-transfer coefficient of the hydronic backup coil of the type-1 tank; -1 stands for no coil and is only valid while hydronicBackupShare1 is 0, W/K */
    double backupCoilTransferCoefficient2;  /* heat-transfer coefficient of the hydronic backup coil of the type-2 tank; -1 stands for no coil and is only valid while hydronicBackupShare2 is 0, W/K */
    double backupCoilTransferCoefficient3;  /* heat-transfer coefficient of the hydronic backup coil of the type-3 tank; -1 stands for no coil and is only valid while hydronicBackupShare3 is 0, W/K */
    double backupCoilTransferCoefficient4;  /* heat-transfer coefficient of the hydronic backup coil of the type-4 tank; -1 stands for no coil and is only valid while hydronicBackupShare4 is 0, W/K */
    double solarCoilTransferCoefficient1;   /* heat-transfer coefficient of the solar coil of the type-1 tank, W/K */
    double solarCoilTransferCoefficient2;   /* heat-transfer coefficient of the solar coil of the type-2 tank, W/K */
    double solarCoilTransferCoefficient3;   /* heat-transfer coefficient of the solar coil of the type-3 tank, W/K */
    double solarCoilTransferCoefficient4;   /* heat-transfer coefficient of the solar coil of the type-4 tank, W/K */
    double tankVolume1;                     /* water volume of one type-1 tank, m3 */
    double tankVolume2;                     /* water volume of one type-2 tank, m3 */
    double tankVolume3;                     /* water volume of one type-3 tank, m3 */
    double tankVolume4;                     /* water volume of one type-4 tank, m3 */
    double collectorLossCoefficient1;       /* first-order heat-loss coefficient of the collector, W/(m2 K) */
    double collectorLossCoefficient2;       /* second-order heat-loss coefficient of the collector, W/(m2 K2) */
    double incidenceAngleCoefficient;       /* coefficient of the beam incidence-angle modifier */
    double hydronicBackupShare1;            /* share of the type-1 backup that is hydronic (0 electric only, 1 hydronic only) */
    double hydronicBackupShare2;            /* share of the type-2 backup that is hydronic (0 electric only, 1 hydronic only) */
    double hydronicBackupShare3;            /* share of the type-3 backup that is hydronic (0 electric only, 1 hydronic only) */
    double hydronicBackupShare4;            /* share of the type-4 backup that is hydronic (0 electric only, 1 hydronic only) */
    double waterHeatCapacity;               /* specific heat of the tank water and of the backup coil's heating water, J/(kg K) */
    double solarFluidHeatCapacity;          /* specific heat of the solar fluid, J/(kg K) */
    double timeStep;                        /* length of a step as the pipes (flush flow) and the tanks (draw-off volume per step and node energy balance) see it, s */
    double branchPipeInsulationThickness;   /* insulation thickness of the eight branch pipes, m */
    double primaryPipeInsulationThickness;  /* insulation thickness of the two primary pipes, m */
    double collectorOpticalEfficiency;      /* zero-loss efficiency of the collector */
    double backupCoilHeightFraction1;       /* height of the backup coil of the type-1 tank as a fraction of the tank height; 0 means no backup coil */
    double backupCoilHeightFraction2;       /* height of the backup coil of the type-2 tank as a fraction of the tank height; 0 means no backup coil */
    double backupCoilHeightFraction3;       /* height of the backup coil of the type-3 tank as a fraction of the tank height; 0 means no backup coil */
    double backupCoilHeightFraction4;       /* height of the backup coil of the type-4 tank as a fraction of the tank height; 0 means no backup coil */
    double solarCoilHeightFraction1;        /* height of the solar coil of the type-1 tank as a fraction of the tank height */
    double solarCoilHeightFraction2;        /* height of the solar coil of the type-2 tank as a fraction of the tank height */
    double solarCoilHeightFraction3;        /* height of the solar coil of the type-3 tank as a fraction of the tank height */
    double solarCoilHeightFraction4;        /* height of the solar coil of the type-4 tank as a fraction of the tank height */
    double pipeInsulationConductivity;      /* thermal conductivity of the insulation of all ten pipes, W/(m K) */
    double upperZoneVolumeFraction1;        /* share of the type-1 tank volume in nodes 3 and 4 when both coil height fractions are non-zero */
    double upperZoneVolumeFraction2;        /* share of the type-2 tank volume in nodes 3 and 4 when both coil height fractions are non-zero */
    double upperZoneVolumeFraction3;        /* share of the type-3 tank volume in nodes 3 and 4 when both coil height fractions are non-zero */
    double upperZoneVolumeFraction4;        /* share of the type-4 tank volume in nodes 3 and 4 when both coil height fractions are non-zero */
    double collectorArea;                   /* collector area of the field, m2 */
} Parameters;

/* The six weather and load inputs, written by the host before every step. */
typedef struct ExternalInputs {
    double irradianceTotal;       /* total solar irradiance in the collector plane, W/m2 */
    double irradianceDiffuse;     /* diffuse irradiance in the collector plane, W/m2 */
    double incidenceAngle;        /* angle of incidence of the beam irradiance on the collector, degrees */
    double outdoorTemperature;    /* outdoor air around the collector field and the primary pipes, degC */
    double coldWaterTemperature;  /* cold mains water entering the tanks and the mixing valves, degC */
    double buildingDrawFlow;      /* hot-water draw-off of the whole building, l/h */
} ExternalInputs;

/* The 33 cumulative energy meters, in channel order. */
typedef struct ExternalOutputs {
    double tankDrawEnergy1;          /* heat taken out of the type-1 tanks by the drawn water (negative), kWh */
    double tankSolarEnergy1;         /* heat given to the type-1 tanks by their solar coils, kWh */
    double tankBackupEnergy1;        /* backup heat given to the type-1 tanks (coil and node-3 element), kWh */
    double tankLossEnergy1;          /* heat lost by the type-1 tanks to their surroundings (negative), kWh */
    double tankDrawEnergy2;          /* heat taken out of the type-2 tanks by the drawn water (negative), kWh */
    double tankSolarEnergy2;         /* heat given to the type-2 tanks by their solar coils, kWh */
    double tankBackupEnergy2;        /* backup heat given to the type-2 tanks (coil and node-3 element), kWh */
    double tankLossEnergy2;          /* heat lost by the type-2 tanks to their surroundings (negative), kWh */
    double tankDrawEnergy3;          /* heat taken out of the type-3 tanks by the drawn water (negative), kWh */
    double tankSolarEnergy3;         /* heat given to the type-3 tanks by their solar coils, kWh */
    double tankBackupEnergy3;        /* backup heat given to the type-3 tanks (coil and node-3 element), kWh */
    double tankLossEnergy3;          /* heat lost by the type-3 tanks to their surroundings (negative), kWh */
    double tankDrawEnergy4;          /* heat taken out of the type-4 tanks by the drawn water (negative), kWh */
    double tankSolarEnergy4;         /* heat given to the type-4 tanks by their solar coils, kWh */
    double tankBackupEnergy4;        /* backup heat given to the type-4 tanks (coil and node-3 element), kWh */
    double tankLossEnergy4;          /* heat lost by the type-4 tanks to their surroundings (negative), kWh */
    double collectorEnergy;          /* heat carried away from the collector field by the solar fluid, kWh */
    double pipeLossEnergy;           /* heat lost by the whole distribution network, kWh */
    double tapDeliveredEnergy1;      /* heat delivered at the type-1 taps above cold water, kWh */
    double tapDeliveredEnergy2;      /* heat delivered at the type-2 taps above cold water, kWh */
    double tapDeliveredEnergy3;      /* heat delivered at the type-3 taps above cold water, kWh */
    double tapDeliveredEnergy4;      /* heat delivered at the type-4 taps above cold water, kWh */
    double tapDemandEnergy1;         /* heat to bring the type-1 draw from cold water to the tap set temperature, kWh */
    double tapDemandEnergy2;         /* heat to bring the type-2 draw from cold water to the tap set temperature, kWh */
    double tapDemandEnergy3;         /* heat to bring the type-3 draw from cold water to the tap set temperature, kWh */
    double tapDemandEnergy4;         /* heat to bring the type-4 draw from cold water to the tap set temperature, kWh */
    double tapDeliveredEnergyTotal;  /* heat delivered at all taps of the building, kWh */
    double tapDemandEnergyTotal;     /* heat demanded at all taps of the building, kWh */
    double tankDrawEnergyTotal;      /* heat taken out of all tanks by the draw-off (negative), kWh */
    double tankSolarEnergyTotal;     /* solar heat given to all tanks, kWh */
    double tankBackupEnergyTotal;    /* backup heat given to all tanks, kWh */
    double tankLossEnergyTotal;      /* heat lost by all tanks (negative), kWh */
    double irradiationPerArea;       /* global irradiation per square metre of collector plane, kWh/m2 */
} ExternalOutputs;

/* The model record: an error status that the model always leaves null. */
typedef struct ModelRecord {
    const char *errorStatus; /* always null: the model reports nothing */
} ModelRecord;

extern TERVALO_API Parameters Tervalo_P;
extern TERVALO_API ExternalInputs Tervalo_U;
extern TERVALO_API ExternalOutputs Tervalo_Y;
extern TERVALO_API ModelRecord Tervalo_M_;
extern TERVALO_API ModelRecord *const Tervalo_M; /* always &Tervalo_M_ */

TERVALO_API void Tervalo_initialize(void); /* starts a run; keeps Tervalo_P */
TERVALO_API void Tervalo_step(void);       /* advances the model by 60 s */
TERVALO_API void Tervalo_terminate(void);  /* ends a run; changes nothing */

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#  define TERVALO_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#  define TERVALO_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

TERVALO_STATIC_ASSERT(sizeof(Parameters) == 640, "Parameters is 80 doubles");
TERVALO_STATIC_ASSERT(sizeof(ExternalInputs) == 48, "ExternalInputs is 6 doubles");
TERVALO_STATIC_ASSERT(sizeof(ExternalOutputs) == 264, "ExternalOutputs is 33 doubles");
TERVALO_STATIC_ASSERT(offsetof(Parameters, drawFlowFactor) == 48, "Parameters field 6");
TERVALO_STATIC_ASSERT(offsetof(Parameters, tapSetpointTemperature) == 256, "Parameters field 32");
TERVALO_STATIC_ASSERT(offsetof(Parameters, timeStep) == 496, "Parameters field 62");
TERVALO_STATIC_ASSERT(offsetof(Parameters, collectorArea) == 632, "Parameters field 79");
TERVALO_STATIC_ASSERT(offsetof(ExternalInputs, buildingDrawFlow) == 40, "ExternalInputs field 5");
TERVALO_STATIC_ASSERT(offsetof(ExternalOutputs, collectorEnergy) == 128, "ExternalOutputs field 16");
TERVALO_STATIC_ASSERT(offsetof(ExternalOutputs, irradiationPerArea) == 256, "ExternalOutputs field 32");

#undef TERVALO_STATIC_ASSERT

#endif /* TERVALO_H */
