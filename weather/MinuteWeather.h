// A weather file as 60 s steps, in two stages so that variants of one site
// share the expensive part:
//
//   SiteSeries    (once per file and site): the sun at the middle of every
//                 step, the horizontal global and diffuse, the air and the
//                 cold-water temperature, and the calendar of every step.
//   PlaneSeries   (once per plane and sky): the model's irradiance inputs.
//
// Steps. Step s covers the seconds [60 s, 60 (s + 1)) from 00:00 local standard time
// of the file's first day; the records' years, months and days give each
// step its date, and the sun is computed for that date in that year.
//
// Hourly files. Within each record's hour, the global and the diffuse follow
// the shape of the clear sky, Haurwitz's G = 1098 cos Z exp(-0.057 / cos Z)
// (B. Haurwitz, J. Meteorology 2, 1945), or of the extraterrestrial
// irradiance E0n cos Z, sampled at the middle of each step and scaled so that
// the mean of the hour's steps equals the record:
//   G_s = G_hour w_s n / sum(w),   n the steps of the hour,
// and likewise for D. No irradiance while the apparent sun is below the
// horizon; an hour whose sun stays below it throughout cannot place its
// energy, which is dropped and counted.
// Sub-hourly files. Each record's values hold over its interval as they are.
// Air temperature. Linear between the records' values at their end times;
// before the first record, from the file's last (the year wraps round).
// Refraction uses the mean station pressure and the mean air temperature of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "weather/MainsTemperature.h"
#include "weather/SkyModels.h"
#include "weather/Spa.h"
#include "weather/SpaFast.h"
#include "weather/WeatherFile.h"

namespace tervalo::weather {

inline constexpr double stepSeconds = 60.0;     // length of a step, s
inline constexpr int stepsPerHour = 60;
inline constexpr double solarConstant = 1367.0; // extraterrestrial irradiance at 1 AU, W/m2

enum class IrradianceShape { clearSky, extraterrestrial };

// What the site stage needs besides the file.
struct SiteOptions {
    std::optional<double> latitude;   // degrees north; the file's when empty
    std::optional<double> longitude;  // degrees east; the file's when empty
    std::optional<double> timeZone;   // hours ahead of UTC of the file's clock; the file's when empty
    double deltaT = defaultDeltaT;    // TT - UT, s
    ColdWaterOption coldWater;
    IrradianceShape shape = IrradianceShape::clearSky;
};

// The date of a step, as the file gives it.
struct StepDate {
    std::int16_t year = 0;
    std::int8_t month = 0;  // 1 to 12
    std::int8_t day = 0;    // 1 to 31
};

// Irradiance an hourly file gives while the sun stays below the horizon.
struct DroppedIrradiance {
    int hours = 0;        // hours whose global irradiance could not be placed
    double energy = 0.0;  // their global horizontal irradiation, Wh/m2
};

// What holds over a whole record.
struct RecordValues {
    StepDate date;
    double albedo = -1.0;                  // the file's ground reflectance; negative where none
    double extraterrestrialNormal = 0.0;   // W/m2, at the record's middle
    double coldWaterTemperature = 0.0;     // degC
};

struct SiteSeries {
    WeatherSite site;                   // the file's site with the overrides applied
    std::string coldWaterSource;        // "correlation", "ground 2.00 m" or "constant"
    double meanPressure = 0.0;          // used for refraction, mbar
    double meanAirTemperature = 0.0;    // used for refraction, degC
    bool typicalYear = false;           // the records come from more than one year
    DroppedIrradiance dropped;
    std::size_t steps = 0;
    std::size_t stepsPerRecord = 60;
    std::vector<RecordValues> records;        // one per record of the file
    // One value per step:
    std::vector<double> sunEast;              // unit vector towards the apparent sun
    std::vector<double> sunNorth;
    std::vector<double> sunUp;                // the cosine of the apparent zenith
    std::vector<double> globalHorizontal;     // W/m2
    std::vector<double> diffuseHorizontal;    // W/m2
    std::vector<double> outdoorTemperature;   // degC

    const RecordValues& record(std::size_t step) const { return records[step / stepsPerRecord]; }
    StepDate date(std::size_t step) const { return record(step).date; }
    double coldWaterTemperature(std::size_t step) const { return record(step).coldWaterTemperature; }
    double extraterrestrialNormal(std::size_t step) const { return record(step).extraterrestrialNormal; }
    // Topocentric zenith with refraction, degrees, 0 to 180.
    double sunZenith(std::size_t step) const;
    // Degrees east of north, 0 to 360.
    double sunAzimuth(std::size_t step) const;
};

// Fails, with a message, when the cold-water source is the ground but the file has none.
ReadStatus computeSiteSeries(const WeatherData& data, const SiteOptions& options, SiteSeries& series);

// The steps of one record, as the site stage computes them.
struct RecordSteps {
    std::size_t count = 0;                                // steps of the record
    std::array<double, stepsPerHour> sunEast{};           // unit vector towards the apparent sun
    std::array<double, stepsPerHour> sunNorth{};
    std::array<double, stepsPerHour> sunUp{};
    std::array<double, stepsPerHour> globalHorizontal{};  // W/m2
    std::array<double, stepsPerHour> diffuseHorizontal{}; // W/m2
    std::array<double, stepsPerHour> outdoorTemperature{};// degC
};

// The site stage one record at a time, for a run that streams the file
// rather than holding its series: the same numbers as computeSiteSeries,
// which is a loop over it.
class SiteStepper {
public:
    // Fills everything of `series` but the per-step arrays, and the records'
    // dates and cold water; their extraterrestrial irradiance comes with record().
    ReadStatus start(const WeatherData& data, const SiteOptions& options, SiteSeries& series);

    // The steps of record `index`; sets its extraterrestrial irradiance in
    // `values` and adds an hour whose energy cannot be placed to `dropped`.
    void record(std::size_t index, RecordSteps& steps, RecordValues& values, DroppedIrradiance& dropped);

private:
    const WeatherData* data_ = nullptr;
    SiteOptions options_;
    double timeZone_ = 0.0;                    // of the file's clock, with the override
    MainsClimate climate_;                     // for the correlation's cold water
    const GroundTemperatures* ground_ = nullptr;  // for the ground's cold water
    std::optional<SunTrack> track_;            // the sun at the site
    std::array<double, stepsPerHour> weight_{};  // the shape of the hour
};

struct PlaneOptions {
    double tilt = 45.0;     // degrees from horizontal
    double azimuth = 0.0;   // degrees from south, positive towards west
    SkyModel sky = SkyModel::perez;
    std::optional<double> albedo;  // the file's where given, else defaultAlbedo, when empty
};

struct PlaneSeries {
    // One value per step, in the model's units:
    std::vector<double> irradianceTotal;    // in the plane, W/m2
    std::vector<double> irradianceDiffuse;  // in the plane, all but the beam and circumsolar, W/m2
    std::vector<double> incidenceAngle;     // of the beam, degrees; 90 without beam
    std::vector<double> beamNormal;         // W/m2
};

// The plane irradiance of one step.
PlaneIrradiance planeStep(const SiteSeries& series, std::size_t step, const PlaneOrientation& plane,
                          SkyModel sky, std::optional<double> albedo);

// The same for step `step` of one record's steps.
PlaneIrradiance planeStep(const RecordSteps& steps, std::size_t step, const RecordValues& record,
                          const PlaneOrientation& plane, SkyModel sky, std::optional<double> albedo);

// Sums over the steps from which the summary's figures come, added in step order.
struct SeriesTotals {
    double globalHorizontal = 0.0;    // sum over steps, W/m2
    double planeTotal = 0.0;          // sum over steps, W/m2
    double outdoorTemperature = 0.0;  // sum over steps, degC
    std::size_t steps = 0;
    double coldWaterTemperature = 0.0;  // sum over records, degC
    std::size_t records = 0;
};

// Sum of per-step irradiance `sum` over steps, as kWh/m2.
double irradiationOfSum(double sum);

void computePlaneSeries(const SiteSeries& series, const PlaneOptions& options, PlaneSeries& plane);

// Sum of a per-step irradiance over the steps, kWh/m2.
double irradiation(const std::vector<double>& irradiance);

}  // namespace tervalo::weather
