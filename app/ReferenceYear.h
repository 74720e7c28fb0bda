// The built-in reference year: 525,600 steps of 60 s of weather and load,
// computed on demand and deterministic.
#pragma once

#include "app/SolarPosition.h"
#include "model/Tervalo.h"

namespace tervalo::host {

struct ReferenceYearOptions {
    Site site;                          // location and collector orientation
    double buildingDwellingCount = 40;  // dwellings whose draw-off is summed
};

class ReferenceYear {
public:
    static constexpr long stepCount = 525600;  // one year of 60 s steps
    static constexpr double stepSeconds = 60.0;

    explicit ReferenceYear(const ReferenceYearOptions& options = {});

    // The six inputs of step `step` (0-based, step 0 starts at 00:00 on 1 January).
    ExternalInputs inputsAt(long step) const;

private:
    ReferenceYearOptions options_;
};

}  // namespace tervalo::host
