// Result files appear complete or not at all: an earlier result survives
// every failure, and no temporary file is left behind.
#include "cli/Files.h"
#include "runner/InputFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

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
