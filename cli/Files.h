// Result files of the tervalo program, which appear complete or not at all.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "runner/Status.h"

namespace tervalo::cli {

using runner::Status;


// A result file written under a hidden temporary name beside its target and
// renamed onto the target only by commit(), so that a failed run leaves
// neither a truncated file nor a damaged earlier result. The temporary file
// is removed when the object goes away uncommitted, and when the program is
// interrupted (SIGINT, SIGTERM, SIGHUP) before the rename.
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

}  // namespace tervalo::cli
