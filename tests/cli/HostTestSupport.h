// What the host tests share: a scratch directory that disappears with the
// test, and the built tervalo program run as a child process with fixed
// arguments, its standard streams captured.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tervalo::cli::testing {

class ScratchDirectory {
public:
    ScratchDirectory() {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "tervalo-host-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string path(const std::string& name) const { return (root_ / name).string(); }

    // `text` with its first "@" replaced by the directory and its separator,
    // so that a table of cases can name files in it ("@in.csv").
    std::string placed(std::string text) const {
        if (const std::size_t at = text.find('@'); at != std::string::npos) {
            text.replace(at, 1, path(""));
        }
        return text;
    }

    // Each argument placed.
    std::vector<std::string> placed(const std::vector<std::string>& arguments) const {
        std::vector<std::string> result;
        for (const std::string& argument : arguments) {
            result.push_back(placed(argument));
        }
        return result;
    }

    std::string write(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }

    std::string read(const std::string& name) const {
        std::ifstream file(path(name), std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        return content.str();
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    // Names of every entry, hidden ones included, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path root_;
};

struct ProcessResult {
    int exitCode = -1;  // the child's exit status, -1 if it did not exit normally
    int signal = 0;     // the signal that ended the child, 0 if it exited
    std::string out;    // what it wrote on standard output
    std::string err;    // what it wrote on standard error
};

// Runs the built tervalo with `arguments`; standard input comes from
// `inputPath`, or /dev/null when it is empty. With a positive
// `interruptAfter` the child receives SIGINT after that long, as from Ctrl-C.
// Standard output goes to `outputPath` (such as /dev/full) when it is given,
// and is captured otherwise.
inline ProcessResult runTervalo(const std::vector<std::string>& arguments,
                                const std::string& inputPath = "",
                                std::chrono::milliseconds interruptAfter = {},
                                const std::string& outputPath = "") {
    ScratchDirectory streams;
    const std::string outPath = outputPath.empty() ? streams.path("stdout") : outputPath;
    const std::string errPath = streams.path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                     inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv{TERVALO_HOST_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    pid_t child = 0;
    ProcessResult result;
    if (posix_spawn(&child, TERVALO_HOST_PATH, &actions, nullptr, pointers.data(), environ) == 0) {
        if (interruptAfter.count() > 0) {
            std::this_thread::sleep_for(interruptAfter);
            ::kill(child, SIGINT);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = outputPath.empty() ? streams.read("stdout") : std::string();
    result.err = streams.read("stderr");
    return result;
}

// The lines of a CSV text split into fields, the header first.
inline std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) {
            fields.push_back(cell);
        }
        rows.push_back(fields);
    }
    return rows;
}

}  // namespace tervalo::cli::testing
