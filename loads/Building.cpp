#include "loads/Building.h"

#include <cmath>
#include <cstdio>

namespace tervalo::loads {

std::string describeBuildingError(const BuildingDescription& building) {
    for (int k = 0; k < dwellingTypeCount; ++k) {
        const double n = building.dwellings[k];
        const double p = building.occupants[k];
        if (!std::isfinite(n) || n < 0.0) {
            return "the number of dwellings of type " + std::to_string(k + 1) +
                   " must be zero or more";
        }
        if (!std::isfinite(p) || p < 0.0) {
            return "the occupants of a type-" + std::to_string(k + 1) +
                   " dwelling must be zero or more";
        }
    }
    if (totalOccupants(building) <= 0.0) {
        return "the building has no occupants: give at least one dwelling type both dwellings "
               "and occupants";
    }
    return {};
}

DrawSplitSettings drawSplitSettings(const BuildingDescription& building) {
    DrawSplitSettings settings;
    for (int k = 0; k < dwellingTypeCount; ++k) {
        settings.dwellingCount[k] = building.dwellings[k];
        settings.drawWeight[k] = drawWeightPerOccupant * building.occupants[k];
        settings.buildingDrawWeight += settings.dwellingCount[k] * settings.drawWeight[k];
    }
    return settings;
}

DrawSplitCheck checkDrawSplit(const DrawSplitSettings& settings) {
    DrawSplitCheck check;
    for (int k = 0; k < dwellingTypeCount; ++k) {
        check.consistentDrawWeight += settings.dwellingCount[k] * settings.drawWeight[k];
    }
    check.dwellingsShare = check.consistentDrawWeight / settings.buildingDrawWeight;
    check.consistent = std::fabs(check.dwellingsShare - 1.0) <= drawShareTolerance;
    if (!check.consistent && !std::isfinite(check.dwellingsShare)) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "buildingDrawWeight = %.6g leaves the dwellings' share of the building's "
                      "draw-off undefined; set buildingDrawWeight = %.6g or use --dwellings",
                      settings.buildingDrawWeight, check.consistentDrawWeight);
        check.warning = text;
    } else if (!check.consistent) {
        constexpr double percent = 100.0;
        char text[200];
        std::snprintf(text, sizeof text,
                      "dwelling counts and draw weights give the dwellings %.3g %% of the "
                      "building's draw-off; set buildingDrawWeight = %.6g or use --dwellings",
                      percent * check.dwellingsShare, check.consistentDrawWeight);
        check.warning = text;
    }
    return check;
}

double totalDwellings(const BuildingDescription& building) {
    double sum = 0.0;
    for (double n : building.dwellings) {
        sum += n;
    }
    return sum;
}

double totalOccupants(const BuildingDescription& building) {
    double sum = 0.0;
    for (int k = 0; k < dwellingTypeCount; ++k) {
        sum += building.dwellings[k] * building.occupants[k];
    }
    return sum;
}

std::vector<double> occupantsByDwelling(const BuildingDescription& building) {
    std::vector<double> occupants;
    for (int k = 0; k < dwellingTypeCount; ++k) {
        const long count = std::lround(building.dwellings[k]);
        occupants.insert(occupants.end(), static_cast<std::size_t>(count), building.occupants[k]);
    }
    return occupants;
}

}  // namespace tervalo::loads
