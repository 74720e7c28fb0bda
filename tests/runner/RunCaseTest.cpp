// One case for every host: a reference year computed beforehand gives the
// bits of one computed by the run; a case run without its audit gives every
// other figure with the same bits; the cancel flag stops a run at its next
// row, or its next stretch of a shared series, and the observers are abandoned; a bad input step is refused; a run
// whose meters end non-finite says so.
#include "runner/RunCase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "runner/SweepRun.h"
#include "support/Bits.h"

namespace tervalo::runner {
namespace {

using tervalo::testing::sameBits;

// Counts the steps it sees; cancels the run after `cancelAfter` of them.
class CountingObserver : public RunObserver {
public:
    CountingObserver(std::atomic<bool>* cancel, long cancelAfter) : cancel_(cancel), cancelAfter_(cancelAfter) {}
    void afterStep(long stepsDone, const MeterArray&) override {
        steps = stepsDone;
        if (cancel_ != nullptr && stepsDone == cancelAfter_) {
            cancel_->store(true);
        }
    }
    void finish(long, const MeterArray&) override { finished = true; }
    void abandon(long) override { abandoned = true; }
    void warn(const std::string& message) override { warnings.push_back(message); }

    long steps = 0;
    std::vector<std::string> warnings;
    bool finished = false;
    bool abandoned = false;

private:
    std::atomic<bool>* cancel_;
    long cancelAfter_;
};

RunCase dayAtAnotherSite() {
    RunCase run;
    run.steps = 1440;
    run.site.latitude = 40.0;
    run.site.collectorTilt = 30.0;
    run.parameters.collectorArea = 60.0;
    return run;
}

TEST(RunCase, AReferenceYearComputedBeforehandGivesTheSameBits) {
    const RunCase run = dayAtAnotherSite();
    const ReferenceYear year(ReferenceYearOptions{.site = run.site});
    RunSummary own;
    RunSummary shared;
    CountingObserver a(nullptr, 0);
    CountingObserver b(nullptr, 0);
    RunObserver* first[] = {&a};
    RunObserver* second[] = {&b};
    ASSERT_TRUE(simulateCase(run, {}, first, own).ok());
    ASSERT_TRUE(simulateCase(run, {.year = &year}, second, shared).ok());
    EXPECT_EQ(own.stepCount, 1440);
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        EXPECT_TRUE(sameBits(own.totals[channel], shared.totals[channel])) << channel;
    }
    EXPECT_TRUE(a.finished && b.finished);
}

// Every figure of the summary but the audit, compared bit for bit.
void expectSameFiguresButTheAudit(const RunSummary& a, const RunSummary& b) {
    EXPECT_EQ(a.stepCount, b.stepCount);
    EXPECT_TRUE(sameBits(a.collectorArea, b.collectorArea));
    for (std::size_t channel = 0; channel < meterCount; ++channel) {
        EXPECT_TRUE(sameBits(a.totals[channel], b.totals[channel])) << channel;
    }
    ASSERT_EQ(a.months.size(), b.months.size());
    for (std::size_t month = 0; month < a.months.size(); ++month) {
        EXPECT_EQ(a.months[month].stepCount, b.months[month].stepCount);
        for (std::size_t channel = 0; channel < meterCount; ++channel) {
            EXPECT_TRUE(sameBits(a.months[month].energies[channel], b.months[month].energies[channel]))
                << "month " << month << " channel " << channel;
        }
    }
    const PlantFigures& p = a.plant;
    const PlantFigures& q = b.plant;
    EXPECT_EQ(p.steps, q.steps);
    EXPECT_EQ(p.stagnationMinutes, q.stagnationMinutes);
    EXPECT_TRUE(sameBits(p.highestCollectorTemperature, q.highestCollectorTemperature));
    EXPECT_TRUE(sameBits(p.highestTankTemperature, q.highestTankTemperature));
    EXPECT_TRUE(sameBits(p.lowestTankTemperature, q.lowestTankTemperature));
    for (int type = 0; type < dwellingTypeCount; ++type) {
        EXPECT_EQ(p.taps[type].discomfortMinutes, q.taps[type].discomfortMinutes) << type;
        EXPECT_TRUE(sameBits(p.taps[type].worstShortfall, q.taps[type].worstShortfall)) << type;
    }
}

TEST(RunCase, LeavingTheAuditOutChangesNoOtherFigure) {
    // Two months and a day, so that the month ends are compared too.
    RunCase run = dayAtAnotherSite();
    run.steps = (31 + 28 + 1) * 1440;
    RunSummary audited;
    RunSummary unaudited;
    ASSERT_TRUE(simulateCase(run, {}, {}, audited).ok());
    ASSERT_TRUE(simulateCase(run, {.audit = false}, {}, unaudited).ok());
    EXPECT_TRUE(audited.audit.available);
    EXPECT_EQ(audited.audit.months.size(), 3u);
    EXPECT_FALSE(unaudited.audit.available);
    EXPECT_TRUE(unaudited.audit.months.empty());
    EXPECT_EQ(audited.months.size(), 3u);
    expectSameFiguresButTheAudit(audited, unaudited);
}

TEST(RunCase, TheCancelFlagStopsTheRunAtItsNextRowOrStretch) {
    RunCase run = dayAtAnotherSite();
    run.steps = 3 * 1440;
    // The same three days as a sweep's shared series, lent a day at a time.
    const ReferenceYear year(ReferenceYearOptions{.site = run.site});
    InputSeries series;
    for (long step = 0; step < run.steps; ++step) {
        series.rows.push_back(year.inputsAt(step));
    }
    struct Case {
        const char* name;
        bool shared;     // over the shared series, else the reference year row by row
        long stepsDone;  // when the run stops, the flag set after step 100
    };
    for (const Case& c : {Case{"reference year", false, 100}, Case{"shared series", true, 1440}}) {
        std::atomic<bool> cancel{false};
        CountingObserver observer(&cancel, 100);
        RunObserver* observers[] = {&observer};
        SeriesSource source(series, 0, 1);
        CaseInput input;
        if (c.shared) {
            input.source = &source;
        }
        RunSummary summary;
        const Status status = simulateCase(run, input, observers, summary, &cancel);
        EXPECT_FALSE(status.ok()) << c.name;
        EXPECT_EQ(status.message, "the run was cancelled") << c.name;
        EXPECT_EQ(observer.steps, c.stepsDone) << c.name;
        EXPECT_TRUE(observer.abandoned) << c.name;
        EXPECT_FALSE(observer.finished) << c.name;
    }
}

TEST(RunCase, AnInputStepThatIsNoMultipleOfTheStepIsRefused) {
    RunCase run = dayAtAnotherSite();
    run.inputStepSeconds = 90;
    std::istringstream csv("irradianceTotal\n0\n");
    RunSummary summary;
    const Status status = simulateCase(run, {.stream = &csv, .name = "in.csv"}, {}, summary);
    EXPECT_EQ(status.code, StatusCode::badInput);
    EXPECT_EQ(status.message, "input step 90 s: must be a positive multiple of 60 seconds, the model step");
}

}  // namespace
}  // namespace tervalo::runner

namespace tervalo::runner {
namespace {

TEST(RunCase, MetersThatEndNonFiniteAreToldOnceAndFiniteOnesNot) {
    struct Case {
        const char* name;
        double tankVolume1;
        std::size_t warnings;
    };
    for (const Case& c : {Case{"default tank", 0.2, 0}, Case{"tank without volume", 0.0, 1}}) {
        RunCase run = dayAtAnotherSite();
        run.parameters.tankVolume1 = c.tankVolume1;
        CountingObserver observer(nullptr, 0);
        RunObserver* observers[] = {&observer};
        RunSummary summary;
        ASSERT_TRUE(simulateCase(run, {}, observers, summary).ok()) << c.name;
        ASSERT_EQ(observer.warnings.size(), c.warnings) << c.name;
        if (c.warnings > 0) {
            EXPECT_NE(observer.warnings[0].find("tankDrawEnergy1"), std::string::npos) << observer.warnings[0];
            EXPECT_NE(observer.warnings[0].find("not finite after the run"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace tervalo::runner
