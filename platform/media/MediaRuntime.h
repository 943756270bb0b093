#pragma once

#include <string>

// The FFmpeg libraries under the layer are loaded by file name on first use, not linked: a process
// that never reads a compressed file maps none of them. Once loaded they stay for the process.
// Any thread; loading is serialised and may block on the system's loader.
namespace XqPlatform::Media {

struct RuntimeLibraries {
    std::string util, resample, codec, format;
    friend bool operator==(const RuntimeLibraries&, const RuntimeLibraries&) = default;
};

// The file names of the versions the layer is built against ("libavcodec.so.59", ...).
RuntimeLibraries DefaultRuntimeLibraries();
RuntimeLibraries GetRuntimeLibraries();
// Applies from the next use; readers and writers already made keep the libraries they have.
void SetRuntimeLibraries(const RuntimeLibraries& libraries);

// Loads the libraries when not yet loaded: empty when they are usable, else why not. A failure is
// tried again at the next call.
std::string LoadRuntime();

} // namespace XqPlatform::Media
