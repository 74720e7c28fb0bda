// The built-in reference year: 525,600 steps of 60 s of the reference
// weather (weather/ReferenceWeather.h) and the reference draw-off
// (loads/ReferenceDrawOff.h) of one building, as the model's six inputs.
// Step n is minute n of both; the year repeats.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include "core/Step.h"
#include "loads/ReferenceDrawOff.h"
#include "model/Tervalo.h"
#include "runner/Status.h"
#include "weather/ReferenceWeather.h"
#include "weather/SolarPosition.h"

namespace tervalo::runner {

static_assert(stepSeconds == 60, "the reference year has one step per minute");

struct ReferenceYearOptions {
    Site site;                                                          // location and collector orientation
    double buildingDwellingCount = defaultBuildingDwellingCount;        // dwellings whose draw-off is summed
    double dailyHotWaterPerDwelling = defaultDailyHotWaterPerDwelling;  // year-mean hot water drawn, l/day
    double groundAlbedo = defaultGroundAlbedo;                          // reflectance of the ground before the collectors
    std::uint64_t cloudSeed = defaultCloudSeed;                         // seed of the cloud pattern and the weather spells
};

// The range of one value of a Site: a value outside it, or not finite,
// describes no place on earth or no collector on a roof.
struct SiteRange {
    std::string_view name;  // as options name it ("latitude")
    double Site::*field;    // the value in the record
    double lowest;          // smallest value allowed, degrees (hours for the time zone)
    double highest;         // largest value allowed, same unit
    std::string_view unit;  // "degrees" or "hours"
};

inline constexpr SiteRange siteRanges[] = {
    {"latitude", &Site::latitude, -90.0, 90.0, "degrees"},
    {"longitude", &Site::longitude, -180.0, 180.0, "degrees"},
    {"tilt", &Site::collectorTilt, 0.0, 90.0, "degrees"},         // horizontal to vertical
    {"azimuth", &Site::collectorAzimuth, -180.0, 180.0, "degrees"},
    {"timeZone", &Site::timeZone, -12.0, 14.0, "hours"},          // the zones in use
};

// Refuses the first value of `site` outside its range, or not finite, with
// one message naming it as `prefix` followed by its name: with prefix "--",
// "--latitude nan: must be a finite number of degrees from -90 to 90".
Status checkSite(const Site& site, std::string_view prefix);

class ReferenceYear {
public:
    static constexpr long stepCount = referenceYearMinutes;  // one year of 60 s steps

    explicit ReferenceYear(const ReferenceYearOptions& options = {});

    // The six inputs of step `step` (0-based, step 0 starts at 00:00 on
    // 1 January); steps outside the year wrap around it.
    ExternalInputs inputsAt(long step) const;

    // The full weather of step `step`, of which inputsAt is a part.
    void weatherAt(long step, ReferenceWeather& weather) const { weather_.weatherAt(step, weather); }

    const ReferenceYearOptions& options() const { return options_; }

private:
    ReferenceYearOptions options_;
    ReferenceWeatherYear weather_;
    ReferenceDrawOff drawOff_;
};

// Writes the first `steps` steps of `year` (repeating it past its end) as an
// input CSV: "time" and the six input names, then one row per step with the
// start of its step in seconds; the values read back to the same doubles.
void writeReferenceCsv(const ReferenceYear& year, long steps, std::ostream& out);

}  // namespace tervalo::runner
