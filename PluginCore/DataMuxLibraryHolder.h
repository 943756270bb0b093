#pragma once

#include "platform/module/DynamicLibrary.h"

#include <string>

// The process's one record of the shared data-multiplexer library: empty at load, created by the
// first registry or message client that loads the library, freed when the core unloads.
namespace PluginCore {

struct DataMuxLibraryRecord {
    std::string path;
    XqPlatform::Module::DynamicLibrary module;
    // The library stays loaded at unload (its own threads may still run).
    bool keepLoaded = false;
};

// Null until created. Any thread; the record itself is used only under the data-multiplexer
// client's load lock.
DataMuxLibraryRecord* DataMuxLibrary() noexcept;
// The record, created empty when there is none yet. Any thread; allocates once.
DataMuxLibraryRecord& CreateDataMuxLibrary();

} // namespace PluginCore
