#pragma once

#include <string>

// Where the process loads the ONNX runtime library from. The transform stores the location that
// the "InstallPath" setting names; the runtime's loader reads it. An empty stored path means the
// default location: the library beside the module that holds this code.
// Threads: any; the store is guarded by one process-wide reader/writer lock (Set exclusive, Get
// shared). Allocates; not for the audio thread.
namespace DSP {

inline constexpr const char* kOnnxRuntimeLibraryName = "libonnxruntime.so";

void SetOnnxRuntimeLibraryPath(std::string path);
// The stored path; empty when none was stored.
std::string GetOnnxRuntimeLibraryPath();

// The library under an install folder: "<folder>/libonnxruntime.so" when that is an absolute path
// to a regular file, else empty (the default location applies; a missing runtime is no error).
std::string OnnxRuntimeLibraryPathFromInstallPath(const std::string& installPath);

// The stored path, or the default location when none is stored (empty when the module's own
// folder cannot be found).
std::string ResolveOnnxRuntimeLibraryPath();

} // namespace DSP
