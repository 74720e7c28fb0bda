// The page of one run, from the run itself: what the summary holds, plus the
// hourly and ten-minute series that only the steps show (collector power,
// tank tops and collector outlet, the draw-off over the day), gathered by an
// observer while the run goes.
//
// The week of temperatures is a week of the run, week w covering its days
// 7w - 6 to 7w: the one asked for, else the week with the most stagnation,
// else the week of mid-July (9-15 July), else the first week.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/DwellingTypes.h"
#include "report/HtmlReport.h"
#include "runner/RunCase.h"
#include "runner/Simulation.h"
#include "runner/Status.h"
#include "runner/Summary.h"

namespace tervalo::report {

inline constexpr long weekSampleSteps = 10;  // steps between two points of the week's temperatures
inline constexpr int midJulyWeek = 28;       // days 190-196 of a year, 9-15 July
inline constexpr int daysPerWeek = 7;

class RunReportObserver : public runner::RunObserver {
public:
    void start(long plannedSteps) override;
    void afterStep(long, const MeterArray&) override {}
    void observePlant(long stepsDone, const runner::PlantView& plant) override;

    // Collector power, kW: the mean of each hour of each day of the run.
    const std::vector<std::array<double, hoursPerDay>>& collectorPower() const { return collectorPower_; }
    // Stagnation minutes of each day of the run.
    const std::vector<long>& stagnationByDay() const { return stagnationByDay_; }
    long stepsDone() const { return stepsDone_; }

    // The week's series: the tank tops of the four types, then the collector
    // outlet, every weekSampleSteps steps from step `first` to `last`.
    WeekTemperatures week(long firstStep, long lastStep, std::string label) const;

    // Mean draw-off of each hour of the day of all dwellings, kWh/h.
    DailyProfile drawOffProfile() const;

    double meanOutdoorTemperature() const;    // degC, over the run
    double meanColdWaterTemperature() const;  // degC, over the run

private:
    struct Sample {
        std::array<double, dwellingTypeCount> tankTops{};  // node 4 of each type, degC
        double collectorOutlet = 0.0;                      // degC
    };

    std::vector<std::array<double, hoursPerDay>> collectorPower_;  // kW
    std::vector<long> stagnationByDay_;                            // min
    std::vector<Sample> samples_;                                  // every weekSampleSteps steps, from step 0
    std::array<double, hoursPerDay> drawByHour_{};                 // heat drawn in each hour of the day, kWh
    std::array<long, hoursPerDay> hoursSeen_{};                    // complete hours of each hour of the day
    MeterArray hourStart_{};                                       // meters when the hour under way began
    double outletSeen_ = 0.0;            // collector outlet the next step's pump reads, degC
    double outdoorSum_ = 0.0;            // sum over the steps, degC
    double coldWaterSum_ = 0.0;          // sum over the steps, degC
    long stepsDone_ = 0;
};

// The week the page shows: `requested` (1 for the run's first week) when not
// 0, else as the header says. Fails when the requested week lies beyond the run.
runner::Status chooseReportWeek(const RunReportObserver& observed, int requested, int& week,
                                std::string& why);

// Everything the page of `run` shows. `footer` names the program.
ReportData buildRunReport(const runner::RunCase& run, const runner::RunSummary& summary,
                          const RunReportObserver& observed, int week, const std::string& why,
                          const std::string& footer);

}  // namespace tervalo::report
