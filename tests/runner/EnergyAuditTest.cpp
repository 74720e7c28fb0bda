// The energy-balance audit: over the reference year each balance closes
// within its share, for the plant as delivered and for variants; heat the
// meters do not see (an element outside node 3) is flagged by name.
#include "runner/EnergyAudit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "model/ParameterTable.h"
#include "runner/ReferenceYear.h"
#include "runner/Sources.h"

namespace tervalo::runner {
namespace {

constexpr int loop = dwellingTypeCount;  // index of the solar loop among the balances

struct AuditCase {
    const char* name;
    std::vector<std::pair<const char*, double>> settings;
    std::array<bool, auditBalanceCount> closes;  // tanks 1 to 4, then the loop, over the year
};

void PrintTo(const AuditCase& c, std::ostream* out) { *out << c.name; }

class ReferenceYearAudit : public ::testing::TestWithParam<AuditCase> {
protected:
    static const ReferenceYear& year() {
        static const ReferenceYear reference;
        return reference;
    }
};

TEST_P(ReferenceYearAudit, BalancesCloseOrAreFlaggedByName) {
    const AuditCase& c = GetParam();
    Parameters parameters = defaultParameters();
    for (const auto& [name, value] : c.settings) {
        parameters.*findParameter(name)->field = value;
    }
    ReferenceYearSource source(year(), ReferenceYear::stepCount);
    EnergyAuditObserver audit;
    RunObserver* observers[] = {&audit};
    ASSERT_TRUE(Simulation(parameters).run(source, observers).ok());

    const EnergyAudit& a = audit.audit();
    ASSERT_TRUE(a.available);
    ASSERT_EQ(a.months.size(), 12u);
    EXPECT_EQ(a.months.front().month, 0);
    EXPECT_EQ(a.months.back().month, 11);
    for (int b = 0; b < auditBalanceCount; ++b) {
        const BalanceRow& row = a.run.balances[b];
        EXPECT_GT(row.throughput, 0.0) << row.name;
        EXPECT_EQ(std::abs(row.residualShare) <= auditWarningShare, c.closes[b])
            << row.name << ": " << row.residualShare * 100.0 << " %";
        EXPECT_EQ(row.warning, !c.closes[b]) << row.name;
        // The run is the sum of its months, to rounding: the months tile it.
        double monthResiduals = 0.0;
        for (const PeriodAudit& month : a.months) {
            monthResiduals += month.balances[b].residual;
        }
        EXPECT_NEAR(monthResiduals, row.residual, 1e-6 * row.throughput) << row.name;
    }
    // A tank that closes over the year closes in every month: the plug-flow
    // residual is a steady share of the drawn heat.
    for (int type = 0; type < dwellingTypeCount; ++type) {
        if (!c.closes[type]) {
            continue;
        }
        for (const PeriodAudit& month : a.months) {
            EXPECT_LE(std::abs(month.balances[type].residualShare), auditWarningShare)
                << month.balances[type].name << " in month " << month.month;
        }
    }
}

constexpr std::array<bool, auditBalanceCount> allClose = {true, true, true, true, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, ReferenceYearAudit,
    ::testing::Values(
        AuditCase{"AsDelivered", {}, allClose},
        AuditCase{"LargerField", {{"collectorArea", 60.0}}, allClose},
        AuditCase{"HalfTheTankVolume",
                  {{"tankVolume1", 0.1}, {"tankVolume2", 0.1}, {"tankVolume3", 0.15}, {"tankVolume4", 0.195}},
                  allClose},
        AuditCase{"NoBackup",
                  {{"electricBackupPower1Node3", 0.0}, {"electricBackupPower2Node3", 0.0},
                   {"electricBackupPower3Node3", 0.0}, {"electricBackupPower4Node3", 0.0}},
                  allClose},
        // Twice the field: in the steps after each pump start and stop the
        // primary return pipe carries the pump's flow while the return
        // branches still carry the old one, and that fluid's heat leaves the
        // loop's books; with the larger flow it outgrows the share.
        AuditCase{"DoubleField", {{"collectorArea", 93.2}}, {true, true, true, true, false}},
        // An element in the top node heats the tank with no meter to see it.
        AuditCase{"Type1ElementInTheTopNode",
                  {{"electricBackupPower1Node3", 0.0}, {"electricBackupPower1Node4", 1500.0}},
                  {false, true, true, true, true}}),
    [](const ::testing::TestParamInfo<AuditCase>& info) { return std::string(info.param.name); });

TEST(EnergyAudit, ResidualAndShareOfOneBalance) {
    AuditTotals start;
    AuditTotals end;
    // Tank 2: 100 kWh in, 90 out, 7 stored: 3 kWh, 3 % of the throughput.
    end.meters[tankChannel(1, TankMeter::solar)] = 60.0;
    end.meters[tankChannel(1, TankMeter::backup)] = 40.0;
    end.meters[tankChannel(1, TankMeter::draw)] = -80.0;
    end.meters[tankChannel(1, TankMeter::loss)] = -10.0;
    end.tankStored[1] = 7.0;
    // Tank 3: stores all it receives and closes exactly.
    end.meters[tankChannel(2, TankMeter::solar)] = 5.0;
    end.tankStored[2] = 5.0;
    const PeriodAudit period = auditPeriod(start, end);

    const BalanceRow& tank2 = period.balances[1];
    EXPECT_EQ(tank2.name, "Tank 2");
    EXPECT_EQ(tank2.inflows, 100.0);
    EXPECT_EQ(tank2.outflows, 90.0);
    EXPECT_EQ(tank2.residual, 3.0);
    EXPECT_EQ(tank2.throughput, 100.0);
    EXPECT_EQ(tank2.residualShare, 0.03);
    EXPECT_TRUE(tank2.warning);

    EXPECT_EQ(period.balances[2].residual, 0.0);
    EXPECT_FALSE(period.balances[2].warning);

    // Nothing through a balance: no share, no warning.
    EXPECT_TRUE(std::isnan(period.balances[0].residualShare));
    EXPECT_FALSE(period.balances[0].warning);
    EXPECT_EQ(period.balances[loop].name, "Solar loop");
}

}  // namespace
}  // namespace tervalo::runner
