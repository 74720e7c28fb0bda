// Result files appear complete or not at all: an earlier result survives
// every failure, and no temporary file is left behind.
#include "cli/Files.h"
#include "runner/InputFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "HostTestSupport.h"

namespace tervalo::cli {
namespace {

using runner::openInputFile;

using testing::ScratchDirectory;

TEST(AtomicOutputFile, ReplacesTheTargetOnlyOnCommit) {
    ScratchDirectory directory;
    directory.write("result.csv", "earlier\n");
    {
        AtomicOutputFile file;
        ASSERT_TRUE(file.open(directory.path("result.csv")).ok());
        file.stream() << "new content\n";
        file.stream().flush();
        EXPECT_EQ(directory.read("result.csv"), "earlier\n");  // not yet
        EXPECT_EQ(directory.entries().size(), 2u);            // the target and one hidden file
        ASSERT_TRUE(file.commit().ok());
    }
    EXPECT_EQ(directory.read("result.csv"), "new content\n");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"result.csv"});
}

TEST(AtomicOutputFile, AnAbandonedFileLeavesTheEarlierResultAndNoTrace) {
    ScratchDirectory directory;
    directory.write("result.csv", "earlier\n");
    {
        AtomicOutputFile file;
        ASSERT_TRUE(file.open(directory.path("result.csv")).ok());
        file.stream() << std::string(200000, 'x');  // more than one buffer: really written
        ASSERT_TRUE(file.finish().ok());
    }  // never committed
    EXPECT_EQ(directory.read("result.csv"), "earlier\n");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"result.csv"});
}

TEST(AtomicOutputFile, ANewFileGetsTheUsualMode) {
    ScratchDirectory directory;
    AtomicOutputFile file;
    ASSERT_TRUE(file.open(directory.path("fresh.csv")).ok());
    ASSERT_TRUE(file.commit().ok());
    struct stat info {};
    ASSERT_EQ(::stat(directory.path("fresh.csv").c_str(), &info), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST(AtomicOutputFile, ANamedPipeIsWrittenDirectlyAndStaysAPipe) {
    // As a device such as /dev/null: a rename would put a file in its place.
    ScratchDirectory directory;
    const std::string pipe = directory.path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        AtomicOutputFile file;
        ASSERT_TRUE(file.open(pipe).ok());
        file.stream() << "through the pipe\n";
        ASSERT_TRUE(file.commit().ok());
    }
    char received[64] = {};
    EXPECT_EQ(::read(reader, received, sizeof received), 17);
    ::close(reader);
    EXPECT_EQ(std::string(received), "through the pipe\n");
    struct stat info {};
    ASSERT_EQ(::stat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"pipe"});
}

TEST(AtomicOutputFile, UnwritablePlacesFailWithTheirReason) {
    ScratchDirectory directory;
    AtomicOutputFile file;
    const Status missingDirectory = file.open(directory.path("absent/result.csv"));
    EXPECT_EQ(missingDirectory.code, runner::StatusCode::fileFailure);
    EXPECT_NE(missingDirectory.message.find("No such file or directory"), std::string::npos)
        << missingDirectory.message;

    std::filesystem::create_directory(directory.path("folder"));
    const Status isDirectory = file.open(directory.path("folder"));
    EXPECT_EQ(isDirectory.code, runner::StatusCode::fileFailure);
    EXPECT_NE(isDirectory.message.find("is a directory"), std::string::npos) << isDirectory.message;
}

TEST(AtomicOutputFile, AFailedWriteShowsAtFinishAndKeepsTheEarlierResult) {
    ScratchDirectory directory;
    directory.write("result.csv", "earlier\n");
    // A file size limit makes the writes fail as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    Status finished;
    Status committed;
    {
        AtomicOutputFile file;
        ASSERT_TRUE(file.open(directory.path("result.csv")).ok());
        file.stream() << std::string(300000, 'x');
        finished = file.finish();
        committed = file.commit();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    EXPECT_EQ(finished.code, runner::StatusCode::fileFailure);
    EXPECT_NE(finished.message.find("result.csv"), std::string::npos) << finished.message;
    EXPECT_FALSE(committed.ok());
    EXPECT_EQ(directory.read("result.csv"), "earlier\n");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"result.csv"});
}

struct ConsoleStreams {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    Console console{in, out, err, false};
};

// Raises SIGINT once the first of the files is renamed: an interrupt
// between two renames.
void interruptAfterTheFirstRename(std::size_t renamed) {
    if (renamed == 1) {
        std::raise(SIGINT);
    }
}

TEST(OutputSet, AnInterruptDuringTheCommitWaitsUntilEveryFileIsNew) {
    ScratchDirectory directory;
    directory.write("m.csv", "earlier meters\n");
    directory.write("s.json", "{\"earlier\": true}\n");
    ConsoleStreams streams;
    bool interrupted = false;
    {
        OutputSet outputs(streams.console);
        std::ostream* meters = outputs.add("--output", directory.path("m.csv"));
        std::ostream* json = outputs.add("--json", directory.path("s.json"));
        ASSERT_TRUE(outputs.status().ok()) << outputs.status().message;
        *meters << "new meters\n";
        *json << "{\"new\": true}\n";
        afterCommitRename = interruptAfterTheFirstRename;
        const Status committed = outputs.commit();
        afterCommitRename = nullptr;
        ASSERT_TRUE(committed.ok()) << committed.message;
        EXPECT_EQ(streams.err.str(), "");  // told only once the signals are let go
        interrupted = outputs.release();
    }  // had the interrupt not been taken, this process would have ended here
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(directory.read("m.csv"), "new meters\n");
    EXPECT_EQ(directory.read("s.json"), "{\"new\": true}\n");
    EXPECT_EQ(directory.entries(), (std::vector<std::string>{"m.csv", "s.json"}));
    EXPECT_EQ(streams.err.str(), "tervalo: results written; interrupted after that\n");

    // Without an interrupt the set says nothing, and the mask is as before.
    ConsoleStreams quiet;
    OutputSet outputs(quiet.console);
    *outputs.add("--output", directory.path("m.csv")) << "again\n";
    ASSERT_TRUE(outputs.commit().ok());
    sigset_t held;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &held), 0);
    EXPECT_EQ(sigismember(&held, SIGINT), 1);  // held until the command ends
    EXPECT_FALSE(outputs.release());
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &held), 0);
    EXPECT_EQ(sigismember(&held, SIGINT), 0);
    EXPECT_EQ(quiet.err.str(), "");
    EXPECT_EQ(directory.read("m.csv"), "again\n");
}

TEST(OutputSet, ADashIsStandardOutputAndNoPathIsNoOutput) {
    ScratchDirectory directory;
    ConsoleStreams streams;
    OutputSet outputs(streams.console);
    EXPECT_EQ(outputs.add("--json", ""), nullptr);
    EXPECT_FALSE(outputs.writesStandardOutput());
    std::ostream* meters = outputs.add("--output", "-");
    ASSERT_EQ(meters, &streams.out);
    EXPECT_TRUE(outputs.writesStandardOutput());
    *meters << "rows\n";
    EXPECT_TRUE(outputs.commit().ok());
    EXPECT_EQ(streams.out.str(), "rows\n");
    EXPECT_TRUE(directory.entries().empty());
}

struct SameFileCase {
    const char* name;
    const char* first;   // paths in the scratch directory, "-" for standard output
    const char* second;
    const char* message;  // "@" stands for the scratch directory
};

// Shown by its name when a case fails.
void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.name; }

class OutputsOnOneFile : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(OutputsOnOneFile, AreBadInputAndWriteNothing) {
    const SameFileCase& c = GetParam();
    ScratchDirectory directory;
    directory.write("r", "earlier\n");
    std::filesystem::create_directory(directory.path("sub"));
    std::filesystem::create_symlink(directory.path("r"), directory.path("link"));
    std::filesystem::create_hard_link(directory.path("r"), directory.path("hard"));
    const auto place = [&](const std::string& name) { return name == "-" ? name : directory.path(name); };
    ConsoleStreams streams;
    OutputSet outputs(streams.console);
    ASSERT_NE(outputs.add("--output", place(c.first)), nullptr);
    EXPECT_EQ(outputs.add("--json", place(c.second)), nullptr);
    EXPECT_EQ(outputs.status().code, runner::StatusCode::badInput);
    EXPECT_EQ(outputs.status().message, directory.placed(c.message));
    EXPECT_FALSE(outputs.commit().ok());
    EXPECT_EQ(directory.read("r"), "earlier\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, OutputsOnOneFile,
    ::testing::Values(
        SameFileCase{"SamePath", "r", "r", "--output and --json name the same file '@r'"},
        SameFileCase{"ThroughParentDirectory", "r", "sub/../r",
                     "--output and --json name the same file '@sub/../r'"},
        SameFileCase{"NotYetExisting", "new.csv", "./new.csv",
                     "--output and --json name the same file '@./new.csv'"},
        SameFileCase{"ThroughASymbolicLink", "r", "link", "--output and --json name the same file '@link'"},
        SameFileCase{"ThroughAHardLink", "r", "hard", "--output and --json name the same file '@hard'"},
        SameFileCase{"BothOnStandardOutput", "-", "-",
                     "--output and --json cannot both write to standard output"}),
    [](const auto& info) { return info.param.name; });

TEST(InputFile, MissingAndDirectoryInputsAreFileFailures) {
    ScratchDirectory directory;
    std::ifstream stream;
    const Status missing = openInputFile(directory.path("absent.csv"), stream);
    EXPECT_EQ(missing.code, runner::StatusCode::fileFailure);
    EXPECT_EQ(missing.message,
              "cannot open '" + directory.path("absent.csv") + "': No such file or directory");
    std::ifstream other;
    const Status folder = openInputFile(directory.path(""), other);
    EXPECT_EQ(folder.code, runner::StatusCode::fileFailure);
    EXPECT_NE(folder.message.find("is a directory"), std::string::npos);
}

}  // namespace
}  // namespace tervalo::cli
