#include "cli/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <streambuf>
#include <vector>

#include "runner/Text.h"

namespace tervalo::cli {

namespace {

constexpr std::size_t writeBufferSize = 1 << 16;     // bytes gathered before one write()
constexpr mode_t newFileMode = 0666;                 // read and write for all, less the umask
constexpr std::string_view temporarySuffix = ".XXXXXX";  // mkstemp's template

std::string reason(int error) { return std::strerror(error); }

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A device, a named pipe or a socket: an existing target that is neither a
// regular file nor a directory, which a rename would replace by a file.
bool isSpecialFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// A device such as /dev/null, which two outputs may share.
bool isCharacterDevice(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The directory and the file name of `path`; "" directory means the current one.
void splitPath(const std::string& path, std::string& directory, std::string& name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        directory.clear();
        name = path;
    } else {
        directory = path.substr(0, slash + 1);
        name = path.substr(slash + 1);
    }
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Temporary result files that an interrupt (Ctrl-C, a kill) must not leave
// behind. A signal handler may only read plain memory, so their names live
// in fixed slots, marked in use only once the name is complete.
constexpr std::size_t interruptSlotCount = 8;       // result files open at once, at most
constexpr std::size_t interruptPathCapacity = 4096;  // bytes of a name, the terminator included
constexpr int interruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct InterruptSlot {
    volatile std::sig_atomic_t used;   // 1 while path names a temporary file to remove
    char path[interruptPathCapacity];  // the temporary file's name
};

InterruptSlot interruptSlots[interruptSlotCount];

extern "C" void removeTemporariesAndStop(int signal) {
    for (InterruptSlot& slot : interruptSlots) {
        if (slot.used != 0) {
            ::unlink(slot.path);
        }
    }
    // End as the signal would have ended the program.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installInterruptCleanup() {
    static const bool installed = [] {
        for (const int signal : interruptSignals) {
            struct sigaction previous {};
            ::sigaction(signal, nullptr, &previous);
            if (previous.sa_handler == SIG_IGN) {
                continue;  // a program started to ignore it keeps ignoring it
            }
            struct sigaction action {};
            action.sa_handler = removeTemporariesAndStop;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

// The slot now holding `path`, or -1 when none is free or the name is too long.
int registerTemporary(const std::string& path) {
    installInterruptCleanup();
    if (path.size() >= interruptPathCapacity) {
        return -1;
    }
    for (std::size_t index = 0; index < interruptSlotCount; ++index) {
        InterruptSlot& slot = interruptSlots[index];
        if (slot.used == 0) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.used = 1;
            return static_cast<int>(index);
        }
    }
    return -1;
}

// The interrupt signals as a set, for blocking and taking them.
sigset_t interruptSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : interruptSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

void unregisterTemporary(int& slot) {
    if (slot >= 0) {
        interruptSlots[slot].used = 0;
        slot = -1;
    }
}

constexpr std::string_view standardOutputName = "-";
constexpr std::string_view interruptedAfterCommit = "tervalo: results written; interrupted after that\n";

// Whether two output paths name one file: the same path once symbolic links
// and "." and ".." are resolved, or the same existing file under two names.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    const std::filesystem::path first = std::filesystem::weakly_canonical(a, error);
    const bool firstResolved = !error;
    const std::filesystem::path second = std::filesystem::weakly_canonical(b, error);
    if (firstResolved && !error && first == second) {
        return true;
    }
    struct stat firstInfo {}, secondInfo {};
    return ::stat(a.c_str(), &firstInfo) == 0 && ::stat(b.c_str(), &secondInfo) == 0 &&
           firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino;
}

}  // namespace

void (*afterCommitRename)(std::size_t renamed) = nullptr;

// A stream buffer over a file descriptor that remembers the first failed
// write instead of throwing, so that finish() can report it.
class AtomicOutputFile::DescriptorBuffer : public std::streambuf {
public:
    DescriptorBuffer(int descriptor, bool synchronise)
        : descriptor_(descriptor), synchronise_(synchronise), buffer_(writeBufferSize) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    ~DescriptorBuffer() override { close(); }

    int error() const { return error_; }

    // Writes what is buffered, then closes; returns false after any failure.
    bool close() {
        if (descriptor_ < 0) {
            return error_ == 0;
        }
        flushBuffer();
        if (error_ == 0 && synchronise_ && ::fsync(descriptor_) != 0) {
            error_ = errno;
        }
        if (::close(descriptor_) != 0 && error_ == 0) {
            error_ = errno;
        }
        descriptor_ = -1;
        return error_ == 0;
    }

protected:
    int_type overflow(int_type c) override {
        if (!flushBuffer()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return flushBuffer() ? 0 : -1; }

private:
    bool flushBuffer() {
        const char* data = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        while (left > 0 && error_ == 0) {
            const ssize_t written = ::write(descriptor_, data, left);
            if (written < 0) {
                if (errno != EINTR) {
                    error_ = errno;
                }
                continue;
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0;
    }

    int descriptor_;
    bool synchronise_;  // fsync before closing: a file on disk, not a device
    std::vector<char> buffer_;
    int error_ = 0;  // errno of the first failure, 0 while all went well
};

AtomicOutputFile::AtomicOutputFile() = default;

AtomicOutputFile::~AtomicOutputFile() { discard(); }

Status AtomicOutputFile::open(const std::string& target) {
    discard();
    target_ = target;
    if (target.empty()) {
        return Status::badInput("an output file name is empty");
    }
    if (isDirectory(target)) {
        return Status::fileFailure("cannot write '" + target + "': it is a directory");
    }
    if (isSpecialFile(target)) {
        // /dev/null or a named pipe: written as it goes, since a rename would
        // put a regular file in the device's place.
        const int descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (descriptor < 0) {
            return Status::fileFailure("cannot write '" + target + "': " + reason(errno));
        }
        buffer_ = std::make_unique<DescriptorBuffer>(descriptor, false);
        stream_ = std::make_unique<std::ostream>(buffer_.get());
        finished_ = false;
        return Status::success();
    }
    std::string directory, name;
    splitPath(target, directory, name);
    // Hidden, in the target's own directory so that the rename stays on one file system.
    std::string pattern = directory + "." + name + std::string(temporarySuffix);
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        return Status::fileFailure("cannot write '" + target + "': " + reason(errno));
    }
    temporary_ = pattern;
    interruptSlot_ = registerTemporary(temporary_);
    // mkstemp creates the file for its owner only; a result file gets the usual mode.
    ::fchmod(descriptor, newFileMode & ~currentUmask());
    buffer_ = std::make_unique<DescriptorBuffer>(descriptor, true);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
    finished_ = false;
    return Status::success();
}

std::ostream& AtomicOutputFile::stream() { return *stream_; }

Status AtomicOutputFile::finish() {
    stream_->flush();
    if (!buffer_->close()) {
        return Status::fileFailure("cannot write '" + target_ + "': " + reason(buffer_->error()));
    }
    finished_ = true;
    return Status::success();
}

Status AtomicOutputFile::commit() {
    if (!finished_) {
        Status status = finish();
        if (!status.ok()) {
            return status;
        }
    }
    if (temporary_.empty()) {
        return Status::success();  // a device, written directly
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return Status::fileFailure("cannot write '" + target_ + "': " + reason(errno));
    }
    unregisterTemporary(interruptSlot_);
    temporary_.clear();
    return Status::success();
}

void AtomicOutputFile::discard() noexcept {
    stream_.reset();
    buffer_.reset();
    if (!temporary_.empty()) {
        unregisterTemporary(interruptSlot_);
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    finished_ = false;
}

OutputSet::OutputSet(Console& console) : console_(console) {}

OutputSet::~OutputSet() { release(); }

std::ostream* OutputSet::add(std::string_view option, const std::string& path) {
    if (!status_.ok() || path.empty()) {
        return nullptr;
    }
    const bool standard = path == standardOutputName;
    for (const Output& other : outputs_) {
        if (standard && other.file == nullptr) {
            status_ = Status::badInput(other.option + " and " + std::string(option) +
                                       " cannot both write to standard output");
            return nullptr;
        }
        if (!standard && other.file != nullptr && !isCharacterDevice(path) && sameFile(other.path, path)) {
            status_ = Status::badInput(other.option + " and " + std::string(option) +
                                       " name the same file '" + runner::abbreviate(path) + "'");
            return nullptr;
        }
    }
    Output output{std::string(option), path, nullptr};
    if (standard) {
        outputs_.push_back(std::move(output));
        writesStandardOutput_ = true;
        return &console_.out;
    }
    output.file = std::make_unique<AtomicOutputFile>();
    if (Status status = output.file->open(path); !status.ok()) {
        status_ = status;
        return nullptr;
    }
    outputs_.push_back(std::move(output));
    return &outputs_.back().file->stream();
}

std::ostream* OutputSet::addRequired(std::string_view option, const std::string& path) {
    if (status_.ok() && path.empty()) {
        status_ = Status::badInput(std::string(option) + ": an output file name is empty");
        return nullptr;
    }
    return add(option, path);
}

Status OutputSet::commit() {
    if (!status_.ok()) {
        return status_;
    }
    bool anyFile = false;
    for (Output& output : outputs_) {
        if (output.file == nullptr) {
            console_.out.flush();
            if (!console_.out) {
                return Status::fileFailure("cannot write to standard output");
            }
        } else if (Status status = output.file->finish(); !status.ok()) {
            return status;
        } else {
            anyFile = true;
        }
    }
    if (!anyFile) {
        return Status::success();
    }
    const sigset_t interrupts = interruptSet();
    ::pthread_sigmask(SIG_BLOCK, &interrupts, &previousMask_);
    holding_ = true;
    std::size_t renamed = 0;
    for (Output& output : outputs_) {
        if (output.file == nullptr) {
            continue;
        }
        if (Status status = output.file->commit(); !status.ok()) {
            return status;
        }
        ++renamed;
        if (afterCommitRename != nullptr) {
            afterCommitRename(renamed);
        }
    }
    return Status::success();
}

bool OutputSet::release() {
    if (!holding_) {
        return false;
    }
    holding_ = false;
    // The command's last words reach their destination while the signals
    // are still held; a failure shows on the stream, for the caller to tell.
    console_.out.flush();
    const sigset_t interrupts = interruptSet();
    const struct timespec noWait {};
    bool interrupted = false;
    // Take every held interrupt, so that none ends the program once unblocked.
    while (::sigtimedwait(&interrupts, nullptr, &noWait) > 0) {
        interrupted = true;
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    if (interrupted) {
        console_.err << interruptedAfterCommit << std::flush;
    }
    return interrupted;
}

}  // namespace tervalo::cli
