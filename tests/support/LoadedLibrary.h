// The shared library as a host sees it: loaded with dlopen and driven
// through its eight exported names. Each LoadedLibrary maps a private copy
// of the library file, so every instance starts from the state of a fresh
// load, whatever other tests did before.
#pragma once

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "model/Tervalo.h"

namespace tervalo::testing {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& libraryPath = TERVALO_LIBRARY_PATH) {
        char pattern[] = "/tmp/tervalo-library-XXXXXX";
        const char* directory = mkdtemp(pattern);
        if (directory == nullptr) {
            throw std::runtime_error("cannot create a temporary directory");
        }
        directory_ = directory;
        copyPath_ = directory_ / "libTervalo.so";
        std::filesystem::copy_file(libraryPath, copyPath_);
        handle_ = dlopen(copyPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
        }
        P = symbol<Parameters>("Tervalo_P");
        U = symbol<ExternalInputs>("Tervalo_U");
        Y = symbol<ExternalOutputs>("Tervalo_Y");
        M_ = symbol<ModelRecord>("Tervalo_M_");
        M = symbol<ModelRecord* const>("Tervalo_M");
        initialize = function("Tervalo_initialize");
        step = function("Tervalo_step");
        terminate = function("Tervalo_terminate");
    }

    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    ~LoadedLibrary() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

    // The address of an exported name, or null when it is not exported.
    void* find(const char* name) const { return dlsym(handle_, name); }

    const std::filesystem::path& path() const { return copyPath_; }

    Parameters* P = nullptr;
    ExternalInputs* U = nullptr;
    ExternalOutputs* Y = nullptr;
    ModelRecord* M_ = nullptr;
    ModelRecord* const* M = nullptr;
    void (*initialize)() = nullptr;
    void (*step)() = nullptr;
    void (*terminate)() = nullptr;

private:
    template <typename T>
    T* symbol(const char* name) {
        void* address = find(name);
        if (address == nullptr) {
            throw std::runtime_error(std::string("missing export ") + name);
        }
        return static_cast<T*>(address);
    }

    using Entry = void (*)();
    Entry function(const char* name) { return reinterpret_cast<Entry>(symbol<void>(name)); }

    std::filesystem::path directory_;
    std::filesystem::path copyPath_;
    void* handle_ = nullptr;
};

}  // namespace tervalo::testing
