#include "loads/ProfileFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "loads/StochasticDraw.h"
#include "loads/YearFingerprint.h"

namespace tervalo::loads {
namespace {

ProfileReadResult read(const std::string& text) {
    std::istringstream input(text);
    return readDrawProfileCsv(input, "draw.csv");
}

double volume(const std::vector<double>& flow, double step) {
    double litres = 0.0;
    for (double f : flow) {
        litres += f * step / secondsPerHour;
    }
    return litres;
}

// Each case's rows at its step; the 60 s steps must carry the same litres,
// and the small fixtures show how.
TEST(ProfileFile, ResamplingKeepsEveryIntervalsVolume) {
    struct Case {
        const char* name;
        double step;                  // s
        std::vector<double> flows;    // l/h per row
        std::vector<double> expected; // l/h per 60 s step
    };
    const Case cases[] = {
        {"30 s rows average in pairs", 30, {60, 120, 0, 30}, {90, 15}},
        {"10 s rows average in sixes", 10, {6, 0, 0, 0, 0, 0, 60, 60, 60, 60, 60, 60}, {1, 60}},
        {"60 s rows pass through", 60, {12.5, 0, 7}, {12.5, 0, 7}},
        {"120 s rows repeat", 120, {60, 0}, {60, 60, 0, 0}},
        {"hourly rows repeat 60 times", 3600, {100, 40}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream csv;
        csv << "time,coldWaterTemperature,buildingDrawFlow\n";
        for (std::size_t i = 0; i < c.flows.size(); ++i) {
            csv << i * c.step << ",12," << c.flows[i] << "\n";
        }
        const ProfileReadResult result = read(csv.str());
        ASSERT_TRUE(result.ok()) << result.error;
        ASSERT_EQ(result.flow.size(), c.flows.size() * c.step / stepSeconds);
        if (!c.expected.empty()) {
            EXPECT_EQ(result.flow, c.expected);
        }
        // Relative rounding of a few dozen sums of exact quantities.
        EXPECT_NEAR(volume(result.flow, stepSeconds), volume(c.flows, c.step),
                    1e-12 * volume(c.flows, c.step));
    }
}

TEST(ProfileFile, HeaderColumnsInAnyOrderAndBlankLinesSkipped) {
    const ProfileReadResult result = read("buildingDrawFlow, time\n\n30, 0\n\n90, 30\r\n");
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.flow, std::vector<double>{60});
}

TEST(ProfileFile, BadProfilesGetOneClearMessage) {
    struct Case {
        const char* name;
        const char* csv;
        const char* message;
    };
    const Case cases[] = {
        {"missing flow column", "time,flow\n0,1\n60,1\n",
         "draw.csv:1: no column \"buildingDrawFlow\" (the draw-off flow in l/h) in the header"},
        {"missing time column", "buildingDrawFlow\n1\n1\n",
         "draw.csv:1: no column \"time\" (the time in s) in the header"},
        {"negative flow", "time,buildingDrawFlow\n0,1\n60,-2.5\n",
         "draw.csv:3: buildingDrawFlow is negative (-2.5 l/h); a draw-off flow is zero or more"},
        {"step that does not fit", "time,buildingDrawFlow\n0,1\n45,1\n",
         "draw.csv:3: a step of 45 s does not fit 60 s steps: it must divide 60 s or be a whole "
         "multiple of it"},
        {"step that changes", "time,buildingDrawFlow\n0,1\n60,1\n180,1\n",
         "draw.csv:4: a step of 120 s does not fit the profile's step of 60 s; the rows must follow "
         "at one fixed step"},
        {"time going backwards", "time,buildingDrawFlow\n0,1\n60,1\n30,1\n",
         "draw.csv:4: time 30 s goes backwards or stands still after 60 s"},
        {"late start", "time,buildingDrawFlow\n60,1\n120,1\n",
         "draw.csv:2: the profile starts at time 60 s; its first row must be at time 0"},
        {"not a number", "time,buildingDrawFlow\n0,1\n60,lots\n",
         "draw.csv:3: buildingDrawFlow is not a number: \"lots\""},
        {"short row", "time,x,buildingDrawFlow\n0,1\n",
         "draw.csv:2: the row has 2 fields; the header has 3 or more"},
        {"incomplete last step", "time,buildingDrawFlow\n0,1\n30,1\n60,1\n",
         "draw.csv:4: the profile ends within a 60 s step: 3 rows of 30 s do not fill whole 60 s "
         "steps"},
        {"one row", "time,buildingDrawFlow\n0,1\n",
         "draw.csv:2: the profile needs at least two rows to set its step"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.csv).error, c.message);
    }
}

TEST(ProfileFile, LinesAreCappedAndAByteOrderMarkIsSkipped) {
    const std::string longRow = std::string(1 << 20, '1');
    EXPECT_EQ(read(std::string(1 << 20, 't') + "x\n").error, "draw.csv: line 1 is longer than 1 MiB");
    EXPECT_EQ(read("time,buildingDrawFlow\n0,1\n60," + longRow + "\n").error,
              "draw.csv: line 3 is longer than 1 MiB");
    const ProfileReadResult marked = read("\xEF\xBB\xBF" "time,buildingDrawFlow\n0,1\n60,3\n");
    ASSERT_TRUE(marked.ok()) << marked.error;
    EXPECT_EQ(marked.flow, (DrawFlowSeries{1.0, 3.0}));
}

// What the profile writer puts out, the reader takes back bit for bit: a
// stochastic year, whose flows have all their digits.
TEST(ProfileFile, WrittenYearReadsBackBitForBit) {
    StochasticOptions options;
    options.dwellingOccupants = {2, 3};
    const DrawFlowSeries year = stochasticDrawFlow(options);
    std::ostringstream written;
    writeDrawProfileCsv(written, year);
    const ProfileReadResult result = read(written.str());
    ASSERT_TRUE(result.ok()) << result.error;
    ASSERT_EQ(result.flow.size(), year.size());
    EXPECT_EQ(yearFingerprint(result.flow), yearFingerprint(year));
}

}  // namespace
}  // namespace tervalo::loads
