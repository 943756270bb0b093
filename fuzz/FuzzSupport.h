#pragma once

// Shared by the fuzz targets that hand their input to a reader of files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace XqFuzz {

// A file of this process in TMPDIR (or /tmp), removed at exit: the fuzzer ends through exit()
// when its time is up.
inline const std::string& ScratchPath(const char* extension)
{
    static const std::string path = [extension] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/xq_fuzz_" + std::to_string(::getpid()) + extension;
    }();
    static const bool removedAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

// A folder of this process in TMPDIR (or /tmp) for files whose names the input chooses, removed at
// exit once empty (each run removes its own file).
inline const std::string& ScratchFolder()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string folder =
            std::string(dir ? dir : "/tmp") + "/xq_fuzz_" + std::to_string(::getpid()) + ".d";
        ::mkdir(folder.c_str(), 0700);
        return folder;
    }();
    static const bool removedAtExit = std::atexit([] { ::rmdir(path.c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

// The bytes as the scratch file; false when it cannot be written.
inline bool WriteScratch(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace XqFuzz
