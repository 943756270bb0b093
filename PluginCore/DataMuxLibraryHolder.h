#pragma once

#include "platform/module/DynamicLibrary.h"

#include <string>

// The process's one record of the shared data-multiplexer library: empty at load, created by the
// first registry or message client that loads the library, kept (with the library loaded) for the
// life of the process.
namespace PluginCore {

struct DataMuxLibraryRecord {
    std::string path;
    XqPlatform::Module::DynamicLibrary module;
};

// Null until created. Any thread; the record itself is used only under the data-multiplexer
// client's load lock.
DataMuxLibraryRecord* DataMuxLibrary() noexcept;
// The record, created empty when there is none yet. Any thread; allocates once.
DataMuxLibraryRecord& CreateDataMuxLibrary();

} // namespace PluginCore
