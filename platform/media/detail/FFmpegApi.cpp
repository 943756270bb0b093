/*
 * Opens the four FFmpeg libraries by file name and fills a table of function pointers from them.
 * One mutex guards the chosen names, the tables made so far and the current one. LoadApi returns
 * the current table or has Load find or build one for the chosen names; changing the names just
 * clears the current pointer, so tables already handed out stay valid.
 */
#include "platform/media/detail/FFmpegApi.h"

#include "platform/media/MediaRuntime.h"

#include <dlfcn.h>

#include <list>
#include <mutex>

namespace XqPlatform::Media {

namespace {

struct LoadedApi {
    RuntimeLibraries libraries;
    detail::FFmpegApi api;
};

struct RuntimeState {
    std::mutex lock;
    RuntimeLibraries libraries = DefaultRuntimeLibraries();
    // Every table loaded so far: readers made from one may outlive a change of names.
    std::list<LoadedApi> loaded;
    // Points into `loaded`, whose elements keep their addresses as others are added. Null until a
    // load succeeds and after a change of names.
    const detail::FFmpegApi* current = nullptr;
};

// Built on first use, which the language makes safe when several threads arrive at once.
RuntimeState& State()
{
    static RuntimeState state;
    return state;
}

std::string SharedObject(const char* stem, int major)
{
    return std::string(stem) + ".so." + std::to_string(major);
}

// Called with the state's lock held.
const detail::FFmpegApi* Load(RuntimeState& state, std::string& error)
{
    if (state.current)
        return state.current;
    // Going back to names used before finds their table again instead of loading anew.
    for (const LoadedApi& earlier : state.loaded)
        if (earlier.libraries == state.libraries)
            return state.current = &earlier.api;
    const RuntimeLibraries& names = state.libraries;
    // In dependency order. These libraries are not made to be unloaded (they allocate while
    // loading), so they stay, also when a later one is missing.
    void* handles[4] = {};
    const std::string* files[4] = {&names.util, &names.resample, &names.codec, &names.format};
    for (int i = 0; i < 4; ++i) {
        // RTLD_NOW reports missing symbols here rather than at a later call; RTLD_LOCAL keeps
        // these symbols out of the lookup for other libraries.
        handles[i] = dlopen(files[i]->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handles[i]) {
            // Reading dlerror clears it, so the message is fetched once and kept.
            const char* why = dlerror();
            error = why ? why : *files[i] + ": cannot be loaded";
            return nullptr;
        }
    }
    detail::FFmpegApi api;
    auto resolve = [&](const char* name) -> void* {
        for (void* handle : handles)
            if (void* found = dlsym(handle, name))
                return found;
        return nullptr;
    };
// Expands once per listed function, taking the pointer's type from the table's field of that name.
// A single missing function fails the whole load.
#define XQ_FFMPEG_RESOLVE(name)                                                                              \
    api.name = reinterpret_cast<decltype(api.name)>(resolve(#name));                                         \
    if (!api.name) {                                                                                         \
        error = names.format + " and the libraries beside it lack " #name;                                   \
        return nullptr;                                                                                      \
    }
    XQ_FFMPEG_FUNCTIONS(XQ_FFMPEG_RESOLVE)
#undef XQ_FFMPEG_RESOLVE
    // Nothing of the libraries' own reaches standard error.
    api.av_log_set_level(AV_LOG_QUIET);
    // Reached only with a complete table. The address returned is that of the list's copy, since
    // `api` ends with this call.
    state.loaded.push_back({names, api});
    return state.current = &state.loaded.back().api;
}

} // namespace

// The major versions come from the headers compiled against, because the layer reads FFmpeg's
// structures directly and their layout must match.
RuntimeLibraries DefaultRuntimeLibraries()
{
    return {SharedObject("libavutil", LIBAVUTIL_VERSION_MAJOR),
            SharedObject("libswresample", LIBSWRESAMPLE_VERSION_MAJOR),
            SharedObject("libavcodec", LIBAVCODEC_VERSION_MAJOR),
            SharedObject("libavformat", LIBAVFORMAT_VERSION_MAJOR)};
}

RuntimeLibraries GetRuntimeLibraries()
{
    auto& state = State();
    std::lock_guard guard(state.lock);
    // A copy made under the lock, so a later change of names cannot disturb the caller.
    return state.libraries;
}

void SetRuntimeLibraries(const RuntimeLibraries& libraries)
{
    auto& state = State();
    std::lock_guard guard(state.lock);
    // Setting the same names again keeps the current table.
    if (libraries == state.libraries)
        return;
    state.libraries = libraries;
    state.current = nullptr;
}

std::string LoadRuntime()
{
    // Load writes to this only when it fails, so it stays empty on success.
    std::string error;
    detail::LoadApi(error);
    return error;
}

const detail::FFmpegApi* detail::LoadApi(std::string& error)
{
    auto& state = State();
    // Held for the whole load: a second thread waits and then gets the table the first one made.
    std::lock_guard guard(state.lock);
    return Load(state, error);
}

} // namespace XqPlatform::Media
