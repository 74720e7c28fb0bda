// The figures by which a user judges a draw-off profile: the mean volume a
// day, per dwelling and per person, the largest flow, and how the volume falls
// over the hours of the day (a step counted in the hour it starts in).
#pragma once

#include <array>
#include <span>

#include "loads/DrawProfile.h"

namespace tervalo::loads {

struct ProfileSummary {
    double days = 0.0;                  // length of the profile, d
    double litresPerDay = 0.0;          // building's mean volume a day, l/d
    double litresPerDwellingDay = 0.0;  // the same per dwelling, l/d
    double litresPerPersonDay = 0.0;    // the same per person, l/d
    double peakFlow = 0.0;              // largest step flow, l/h
    std::array<double, 24> hourShare{}; // share of the volume drawn in each clock hour, 0..1
};

// `flow` in l/h per 60 s step from 00:00; dwellings and occupants of the building.
ProfileSummary summarizeProfile(std::span<const double> flow, double dwellings, double occupants);

}  // namespace tervalo::loads
