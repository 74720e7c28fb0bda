// The page of a sweep, from its results: for each varied parameter, the
// indicators against its values over the variants that keep every other
// column at the first variant's value (all variants, when one parameter is
// varied; the first row of the others, in a product of axes). Columns that
// are not model parameters (a weather file, a site setting) get no curve.
#pragma once

#include <string>
#include <vector>

#include "report/HtmlReport.h"
#include "runner/RunCase.h"
#include "runner/Sweep.h"
#include "runner/SweepRun.h"

namespace tervalo::report {

class SweepReportCollector {
public:
    explicit SweepReportCollector(const runner::SweepPlan& plan) : plan_(plan) {}

    // One finished variant, in any order.
    void add(const runner::VariantResult& result);

    // The page, with the base case's facts (`source`: what the runs went
    // over) and `footer` under it.
    SweepReportData build(const runner::RunCase& base, const std::string& source,
                          const std::string& footer) const;

private:
    struct Point {
        long number = 0;                     // the variant's number in the plan
        std::vector<std::string> texts;      // its values as the plan gives them, one per column
        std::vector<double> columnValues;    // each parameter column's value in the run, NaN for others
        std::vector<double> indicators;      // in the order of the page's indicators
        long steps = 0;                      // steps of 60 s the variant ran
    };

    const runner::SweepPlan& plan_;
    std::vector<Point> points_;
};

}  // namespace tervalo::report
