// The program's entry point called in this process with in-memory streams:
// standard input as the input file, and the progress bar, which appears
// only on a terminal and is gone from the line when the run ends.
#include "cli/Host.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <sstream>

#include "HostTestSupport.h"
#include "cli/Files.h"
#include "cli/Progress.h"
#include "cli/Reference.h"
#include "runner/ReferenceYear.h"

namespace tervalo::cli {
namespace {

using runner::ReferenceYear;
using runner::writeReferenceCsv;
using testing::csvRows;

struct Streams {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
};

int run(const std::vector<std::string>& arguments, Streams& streams, bool terminal) {
    Console console{streams.in, streams.out, streams.err, terminal};
    std::vector<std::string> argv = {"tervalo"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runHost(argv, console);
}

TEST(HostInProcess, StandardInputServesAsTheInputFile) {
    std::ostringstream year;
    writeReferenceCsv(ReferenceYear(), 1440, year);
    Streams piped;
    piped.in.str(year.str());
    ASSERT_EQ(run({"run", "--input", "-"}, piped, false), 0) << piped.err.str();
    Streams builtIn;
    ASSERT_EQ(run({"run", "--steps", "1440"}, builtIn, false), 0) << builtIn.err.str();
    EXPECT_EQ(piped.out.str(), builtIn.out.str());
    EXPECT_EQ(piped.err.str(), "");

    Streams empty;
    EXPECT_EQ(run({"run", "--input", "-"}, empty, false), 1);
    EXPECT_EQ(empty.err.str(), "tervalo: standard input is empty\n");
}

// An interrupt between the renames of the meter file and the JSON summary.
void interruptBetweenTheRenames(std::size_t renamed) {
    if (renamed == 1) {
        std::raise(SIGINT);
    }
}

TEST(HostInProcess, AnInterruptDuringTheCommitLeavesBothResultsNewAndSaysSo) {
    testing::ScratchDirectory directory;
    directory.write("m.csv", "earlier meters\n");
    directory.write("s.json", "{\"earlier\": true}\n");
    Streams streams;
    afterCommitRename = interruptBetweenTheRenames;
    const int code = run({"run", "--steps", "60", "--output", directory.path("m.csv"), "--json",
                          directory.path("s.json")},
                         streams, false);
    afterCommitRename = nullptr;
    // The results are complete, so the status says success; the message
    // says what happened.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(streams.err.str(), "tervalo: results written; interrupted after that\n");
    EXPECT_EQ(csvRows(directory.read("m.csv")).size(), 2u);  // header and the one hour
    EXPECT_EQ(nlohmann::json::parse(directory.read("s.json"))["steps"], 60);
    EXPECT_NE(streams.out.str().find("Run of 60 steps"), std::string::npos);
    EXPECT_EQ(directory.entries(), (std::vector<std::string>{"m.csv", "s.json"}));
}

TEST(ProgressBar, ShowsStepsRateAndTimeLeftAndClearsItsLine) {
    std::ostringstream out;
    ProgressBar bar(out, 4 * progressCheckInterval, true, std::chrono::milliseconds(0));
    for (long step = 1; step < progressCheckInterval; ++step) {
        bar.update(step);
    }
    EXPECT_EQ(out.str(), "");  // the clock is not even read between two checks
    bar.update(progressCheckInterval);
    const std::string drawn = out.str();
    EXPECT_EQ(drawn.rfind("\r[", 0), 0u) << drawn;
    EXPECT_NE(drawn.find(" 25%"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("8192/32768 steps"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("M steps/s"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("s left"), std::string::npos) << drawn;
    bar.finish();
    EXPECT_EQ(out.str(), drawn + "\r\x1b[K");
    EXPECT_EQ(out.str().find('\n'), std::string::npos);
}

TEST(ProgressBar, WithoutAKnownLengthShowsStepsAndRate) {
    std::ostringstream out;
    ProgressBar bar(out, 0, true, std::chrono::milliseconds(0));
    bar.update(2 * progressCheckInterval);
    EXPECT_EQ(out.str().rfind("\r16384 steps", 0), 0u) << out.str();
    EXPECT_EQ(out.str().find("left"), std::string::npos);
}

TEST(ProgressBar, ADisabledBarDrawsNothing) {
    std::ostringstream out;
    ProgressBar bar(out, 4 * progressCheckInterval, false, std::chrono::milliseconds(0));
    for (long step = 1; step <= 4 * progressCheckInterval; ++step) {
        bar.update(step);
    }
    bar.finish();
    EXPECT_EQ(out.str(), "");
}

TEST(HostInProcess, TheProgressBarLeavesTheResultsAlone) {
    Streams terminal;
    ASSERT_EQ(run({"run"}, terminal, true), 0);
    const std::string bar = terminal.err.str();
    if (!bar.empty()) {  // a fast machine may finish before the first drawing
        EXPECT_EQ(bar.substr(bar.size() - 4), "\r\x1b[K");
        EXPECT_EQ(bar.find('\n'), std::string::npos);
    }
    Streams pipe;
    ASSERT_EQ(run({"run"}, pipe, false), 0);
    EXPECT_EQ(pipe.err.str(), "");
    EXPECT_EQ(pipe.out.str(), terminal.out.str());
}

TEST(HostInProcess, NothingEscapesAsAnException) {
    Streams streams;
    EXPECT_EQ(run({"run", "--every", "many"}, streams, false), 1);
    EXPECT_EQ(streams.err.str().rfind("tervalo: ", 0), 0u);
    EXPECT_EQ(streams.out.str(), "");
}

}  // namespace
}  // namespace tervalo::cli
