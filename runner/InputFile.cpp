#include "runner/InputFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tervalo::runner {

namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Status openInputFile(const std::string& path, std::ifstream& file) {
    if (isDirectory(path)) {
        return Status::fileFailure("cannot read '" + path + "': it is a directory");
    }
    errno = 0;
    file.open(path, std::ios::binary);
    if (!file.is_open()) {
        const int error = errno;
        return Status::fileFailure("cannot open '" + path + "'" +
                                   (error != 0 ? ": " + std::string(std::strerror(error)) : std::string()));
    }
    return Status::success();
}

}  // namespace tervalo::runner
