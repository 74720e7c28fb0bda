// Result files of the tervalo program, which appear complete or not at all.
#pragma once

#include <csignal>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Console.h"
#include "runner/Status.h"

namespace tervalo::cli {

using runner::Status;


// A result file written under a hidden temporary name beside its target and
// renamed onto the target only by commit(), so that a failed run leaves
// neither a truncated file nor a damaged earlier result. The temporary file
// is removed when the object goes away uncommitted, and when the program is
// interrupted (SIGINT, SIGTERM, SIGHUP) before the rename. A target that is
// a device or a named pipe (/dev/null, a FIFO) is written directly instead,
// and stays what it is.
class AtomicOutputFile {
public:
    AtomicOutputFile();
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    // Creates the temporary file beside `target`.
    Status open(const std::string& target);

    // Where the content goes; valid after a successful open().
    std::ostream& stream();

    // Flushes and closes the temporary file; a failure of any earlier
    // write, such as a full disk, shows here.
    Status finish();

    // Renames the finished temporary file onto the target.
    Status commit();

    const std::string& target() const { return target_; }

private:
    class DescriptorBuffer;

    void discard() noexcept;

    std::string target_;                       // the path the user asked for
    std::string temporary_;                    // the hidden name beside it, while it exists
    std::unique_ptr<DescriptorBuffer> buffer_;  // buffered writes to the temporary file
    std::unique_ptr<std::ostream> stream_;     // formatted writes through buffer_
    bool finished_ = false;                    // closed without error, ready to rename
    int interruptSlot_ = -1;                   // where an interrupt finds temporary_, -1 for none
};

// The result files of one command, replaced together or not at all. Every
// front end that writes results uses one, even for a single file:
//
//     OutputSet outputs(console);
//     std::ostream* meters = outputs.add("--output", options.outputPath);
//     std::ostream* json = outputs.add("--json", options.jsonPath);
//     if (!outputs.status().ok()) return outputs.status();  // before any work
//     ... the run, writing to *meters and *json (null where no path was given) ...
//     if (Status s = outputs.commit(); !s.ok()) return s;  // only after success
//     ... the last words on the console ...
//     return Status::success();                            // the set reports a held interrupt
//
// Each file goes to a temporary name beside its target (AtomicOutputFile);
// "-" means the console's standard output, written as the command goes. Two
// outputs on one file, or two on standard output, are bad input.
//
// commit() flushes and closes every file, then renames them all with
// SIGINT, SIGTERM and SIGHUP held, so that an interrupt leaves either every
// earlier result or every new one, never a mix. The signals stay held until
// the set goes away (or release()), which flushes standard output first:
// the command's last words (a summary) are not cut off; keep them short. A signal that came
// meanwhile is then taken, and reported on the console's error stream as
// "results written; interrupted after that", and the command ends as it
// would have: with its own status, since its results are complete. An
// interrupt before commit() ends the program as usual, and removes the
// temporary files, so the earlier results stand. Call commit() where no
// other thread is running.
class OutputSet {
public:
    explicit OutputSet(Console& console);
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Opens the output that option `option` names at `path`; returns where
    // its content goes, or null when `path` is empty (no such output) or the
    // output cannot be opened, which status() then tells. After a failure
    // the set adds nothing more.
    std::ostream* add(std::string_view option, const std::string& path);

    // As add(), for the output a command exists to write: an empty path is
    // bad input ("--output: an output file name is empty").
    std::ostream* addRequired(std::string_view option, const std::string& path);

    // The first failure of add(), or success.
    const Status& status() const { return status_; }

    // Whether an output goes to standard output, which then carries nothing else.
    bool writesStandardOutput() const { return writesStandardOutput_; }

    // Finishes every output, then renames all files into place with the
    // signals held; on a failure the files not yet renamed keep their
    // earlier content.
    Status commit();

    // Lets the held signals go; returns whether one came while held, after
    // reporting it. Does nothing before commit() or when called again.
    bool release();

private:
    struct Output {
        std::string option;                      // the option that named it, for messages
        std::string path;                        // as given
        std::unique_ptr<AtomicOutputFile> file;  // null for standard output
    };

    Console& console_;                   // standard output for "-", the error stream for the report
    std::vector<Output> outputs_;        // in the order added
    bool writesStandardOutput_ = false;  // one output is "-"
    Status status_;                      // the first failure of add()
    bool holding_ = false;               // signals held since commit()
    sigset_t previousMask_{};            // the signal mask before commit()
};

// Called after each rename of a commit, with the number of files renamed so
// far, while the signals are held; null in the program. Tests raise a signal
// from it to see the commit finish.
extern void (*afterCommitRename)(std::size_t renamed);

}  // namespace tervalo::cli
