/*
 * A four-day scenario of the installation, generated the same way on every
 * platform: sun with a daily cycle and passing clouds, draw-off peaks in the
 * morning and the evening, parameters changed between steps, a second
 * initialisation in the middle and non-finite values at the end.
 *
 * Every input is formed with integer arithmetic and converted to double only
 * at the end, as a value that a double holds exactly (an integer, or an
 * integer in eighths or quarters), so that both platforms feed the model the
 * same bits. Nothing here calls the mathematical library.
 */
#ifndef TERVALO_SCENARIO_H
#define TERVALO_SCENARIO_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "model/Tervalo.h"

enum {
    scenarioMinutesPerDay = 1440,
    scenarioDays = 4,
    scenarioStepCount = scenarioDays * scenarioMinutesPerDay,
    /* Noon of the third day: a new run starts with the sun up and every
     * relay, pipe and tank in a state far from the initial one. */
    scenarioReinitializeStep = 2 * scenarioMinutesPerDay + 720,
    /* The last hour: a NaN incidence angle for a few steps, then a zero
     * building weight, whose non-finite shares reach every meter. */
    scenarioNaNAngleStep = scenarioStepCount - 60,
    scenarioNaNAngleSteps = 5,
    scenarioZeroWeightStep = scenarioStepCount - 30
};

/* A 32-bit integer hash (the finaliser of a well-known mixing function),
 * so that any step's random choices follow from its index alone. */
static inline uint32_t scenarioHash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

static inline double scenarioQuietNaN(void) {
    const uint64_t bits = UINT64_C(0x7FF8000000000000);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

static inline int scenarioAbs(int x) { return x < 0 ? -x : x; }

/* Daylight of each day, in minutes after midnight: a long day, a short one,
 * a long one and a medium one. */
static inline void scenarioDaylight(int day, int *sunrise, int *sunset) {
    static const int rise[scenarioDays] = {330, 420, 330, 375};
    static const int set[scenarioDays] = {1110, 1020, 1110, 1065};
    *sunrise = rise[day];
    *sunset = set[day];
}

/* Share of the clear-sky irradiance that passes, in percent, for one
 * ten-minute block: clear, thin, broken and thick clouds. */
static inline int scenarioCloudPercent(int step) {
    static const int percent[8] = {100, 100, 100, 85, 60, 30, 10, 100};
    return percent[scenarioHash((uint32_t)(step / 10) + 0x51U) & 7U];
}

/* The six inputs of one step (0-based step index). */
static inline ExternalInputs scenarioInputs(int step) {
    const int day = step / scenarioMinutesPerDay;
    const int minute = step % scenarioMinutesPerDay;
    const uint32_t noise = scenarioHash((uint32_t)step);
    ExternalInputs u;

    int sunrise;
    int sunset;
    scenarioDaylight(day, &sunrise, &sunset);
    const int length = sunset - sunrise;
    if (minute > sunrise && minute < sunset) {
        const int t = minute - sunrise;
        /* A parabola through 0 at sunrise and sunset, 1050 W/m2 at noon. */
        const int64_t clearSky = (int64_t)1050 * 4 * t * (length - t) / ((int64_t)length * length);
        const int cloud = scenarioCloudPercent(step);
        const int total = (int)(clearSky * cloud / 100);
        const int diffuse = total * (15 + (100 - cloud) * 80 / 100) / 100;
        u.irradianceTotal = (double)total;
        u.irradianceDiffuse = (double)diffuse;
        /* 15 degrees at noon, 90 at sunrise and sunset, in eighths. */
        const int eighths = 8 * 15 + 600 * scenarioAbs(2 * t - length) / length + day * 3;
        u.incidenceAngle = (double)eighths / 8.0;
    } else {
        /* At night the angle sweeps -180 to 540 degrees in eighths, so that
         * every branch of the degree cosine is met while no sun shines. */
        u.irradianceTotal = 0.0;
        u.irradianceDiffuse = 0.0;
        u.incidenceAngle = (double)((step * 37) % (8 * 720) - 8 * 180) / 8.0;
    }

    /* Outdoor temperature in quarters of a degree: warmest at 14:00, 12 K
     * daily swing; the fourth day is a frosty one. */
    static const int baseQuarters[scenarioDays] = {4 * 16, 4 * 19, 4 * 13, 4 * 2};
    u.outdoorTemperature = (double)(baseQuarters[day] - scenarioAbs(minute - 840) * 48 / 840) / 4.0;

    u.coldWaterTemperature = 10.0 + (double)day * 0.5;

    /* Building draw-off in l/h: morning and evening peaks, a trickle during
     * the day, rare draws at night, each minute varied by the hash. */
    int drawBase;
    if (minute >= 390 && minute < 510) {
        drawBase = 2400 - 20 * scenarioAbs(minute - 450);
    } else if (minute >= 1110 && minute < 1290) {
        drawBase = 1800 - 10 * scenarioAbs(minute - 1200);
    } else if (minute >= 510 && minute < 1110) {
        drawBase = (noise & 15U) == 0U ? 1500 : 300;
    } else {
        drawBase = (noise & 63U) == 0U ? 600 : 0;
    }
    u.buildingDrawFlow = (double)(drawBase * (50 + (int)((noise >> 8) % 100U)) / 100);

    if (step >= scenarioNaNAngleStep && step < scenarioNaNAngleStep + scenarioNaNAngleSteps) {
        u.incidenceAngle = scenarioQuietNaN();
    }
    return u;
}

/* The parameter changes made before a step, through the exported record. */
static inline void scenarioChangeParameters(int step, Parameters *p) {
    switch (step) {
    case 600: p->collectorArea = 20.0; break;                 /* day 1, 10:00: a smaller field */
    case 780: p->collectorArea = 46.6; break;                 /* back to the full field at 13:00 */
    case 960: p->tapSetpointTemperature = 45.0; break;
    case 1200: p->dwellingCount3 = 12.0; break;
    case 1440:                                                 /* day 2: hydronic backup in type 2 */
        p->hydronicBackupShare2 = 1.0;
        p->backupCoilTransferCoefficient2 = 250.0;
        p->backupCoilHeightFraction2 = 0.4;
        break;
    case 1800: p->hydronicBackupShare4 = 0.5; p->backupCoilTransferCoefficient4 = 180.0;
               p->backupCoilHeightFraction4 = 0.35; break;
    case 2160: p->branchPipeInsulationThickness = 0.02; break;
    case 2400: p->primaryPipeInsulationThickness = 0.05; break;
    case 3000: p->collectorSpecificFlow = 25.0; break;
    case 3900: p->tapSetpointTemperature = 55.0; break;
    case 4500: p->electricBackupPower1Node4 = 800.0; break;
    case scenarioZeroWeightStep: p->buildingDrawWeight = 0.0; break;
    default: break;
    }
    /* The thermostat set temperatures of types 1 and 3 alternate every
     * three hours between 60 and 45 degC, and type 2 between 55 and 62. */
    if (step % 180 == 0) {
        const int phase = (step / 180) & 1;
        p->backupSetpointTemperature1 = phase ? 45.0 : 60.0;
        p->backupSetpointTemperature3 = phase ? 45.0 : 60.0;
        p->backupSetpointTemperature2 = phase ? 62.0 : 55.0;
    }
}

/* The flat actions of a pinned scenario give every value as the hexadecimal
 * bit pattern of its double. Reads one from *text and moves past it; 0 when
 * malformed. */
static inline int scenarioReadBits(char **text, double *value) {
    char *end;
    uint64_t bits = (uint64_t)strtoull(*text, &end, 16);
    if (end == *text) {
        return 0;
    }
    memcpy(value, &bits, sizeof bits);
    *text = end;
    return 1;
}

#endif /* TERVALO_SCENARIO_H */
