// The built-in reference year: 525,600 steps of 60 s of the reference
// weather (weather/ReferenceWeather.h) and the reference draw-off
// (loads/ReferenceDrawOff.h) of one building, as the model's six inputs.
// Step n is minute n of both; the year repeats.
#pragma once

#include <cstdint>
#include <ostream>

#include "core/Step.h"
#include "loads/ReferenceDrawOff.h"
#include "model/Tervalo.h"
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
