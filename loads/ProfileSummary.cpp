#include "loads/ProfileSummary.h"

namespace tervalo::loads {

ProfileSummary summarizeProfile(std::span<const double> flow, double dwellings, double occupants) {
    ProfileSummary summary;
    constexpr int stepsPerHour = 60;
    std::array<double, 24> hourVolume{};
    double total = 0.0;
    for (std::size_t i = 0; i < flow.size(); ++i) {
        const double litres = stepVolume(flow[i]);
        hourVolume[(i % stepsPerDay) / stepsPerHour] += litres;
        total += litres;
        if (flow[i] > summary.peakFlow) {
            summary.peakFlow = flow[i];
        }
    }
    summary.days = static_cast<double>(flow.size()) / stepsPerDay;
    if (summary.days > 0.0) {
        summary.litresPerDay = total / summary.days;
    }
    if (dwellings > 0.0) {
        summary.litresPerDwellingDay = summary.litresPerDay / dwellings;
    }
    if (occupants > 0.0) {
        summary.litresPerPersonDay = summary.litresPerDay / occupants;
    }
    if (total > 0.0) {
        for (int h = 0; h < 24; ++h) {
            summary.hourShare[h] = hourVolume[h] / total;
        }
    }
    return summary;
}

}  // namespace tervalo::loads
