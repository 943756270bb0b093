#pragma once

#include "XqBase/Util/NumpyArchive.h"
#include "XqBase/Util/ResourceDelayLoader.h"

#include <memory>
#include <string_view>

namespace Referencing {

using NumpyArchiveLoader = Util::ResourceDelayLoader<Util::NumpyArchive, Util::NumpyError>;

// A loader of the archive at `path` in the process's resources, read on the loader's worker
// thread, freed 5 s after the last interest goes. A path no resource source holds fails to load.
std::shared_ptr<NumpyArchiveLoader> makeNumpyDelayLoader(std::string_view path);

// Polled by an analysis for one weight archive: the first call starts loading it, later calls
// answer it once it is there. Copies share the one load and the one interest, which lasts until
// the last copy goes.
// Threads: one thread at a time calls a provider; calls never wait for the load (two short locks,
// no allocation after the first call). Dropping the last copy frees the archive on the worker and
// waits for the worker to end, but not for the release delay.
class NumpyArchiveProvider {
public:
    explicit NumpyArchiveProvider(std::shared_ptr<NumpyArchiveLoader> loader);

    // The archive, or null while it loads or when it failed to load.
    const Util::NumpyArchive* operator()() const;
    // Whether the load failed; a provider never retries, so such a provider never answers one.
    bool HasFailed() const;

private:
    struct Shared {
        std::shared_ptr<NumpyArchiveLoader> loader;
        // Declared after the loader: the interest goes first.
        std::unique_ptr<NumpyArchiveLoader::Sentry> sentry;
    };
    std::shared_ptr<Shared> m_shared;
};

NumpyArchiveProvider LoadNumpyArchiveAsyncFromEmbeddedResource(std::string_view path);

} // namespace Referencing
