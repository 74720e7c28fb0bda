// Files of the host: inputs opened with a clear reason when they cannot be,
// and results that appear complete or not at all.
#pragma once

#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "app/Status.h"

namespace tervalo::host {

// Opens `path` for reading; a missing, unreadable or directory path gives a
// file failure that names it and the reason.
Status openInputFile(const std::string& path, std::ifstream& file);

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

}  // namespace tervalo::host
