#pragma once

#include "ml/OnnxRuntimeApi.h"

#include <functional>
#include <memory>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <utility>

// Loading the ONNX runtime at run time and calling its C interface.
namespace OnnxRuntime {

// A failed runtime call: the runtime's message and error code.
class Exception : public std::runtime_error {
public:
    Exception(const std::string& message, int code) : std::runtime_error(message), m_code(code) {}
    int Code() const noexcept { return m_code; }

private:
    int m_code;
};

// One loaded interface table. Calls read the table without a lock: it never changes once loaded.
// Thread-safety of a call is the runtime's (sessions may be run from one thread at a time).
class Api {
public:
    Api(const void* const* table, std::string version) : m_table(table), m_version(std::move(version)) {}

    template <typename E, typename... Args> auto Call(Args&&... args) const
    {
        // The table is read-only data; the entry is cast to the function it points to.
        return reinterpret_cast<typename E::Function>(const_cast<void*>(m_table[E::position]))(
            std::forward<Args>(args)...);
    }
    // A call that reports a status; a failure is thrown as Exception (the status is released).
    template <typename E, typename... Args> void Check(Args&&... args) const
    {
        ThrowIfFailed(Call<E>(std::forward<Args>(args)...));
    }
    void ThrowIfFailed(CApi::Status* status) const;
    // The message of a failed status, and releases it; empty for success. Allocates.
    std::string TakeMessage(CApi::Status* status) const;

    const std::string& Version() const { return m_version; }

private:
    const void* const* m_table;
    std::string m_version;
};

// Loads the runtime library once and keeps its table for the rest of the process (the library is
// never unloaded: sessions and the runtime's own threads may outlive any one user). A failed load
// is not kept, so a later call tries again (for example after the location changed).
// Threads: any. Load takes a shared lock for the test and an exclusive one to load; it blocks on
// the loader and allocates, so it is never called on the audio thread.
class Loader {
public:
    // `locate` gives the library's path each time a load is attempted.
    explicit Loader(std::function<std::string()> locate);
    ~Loader();
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;

    struct Result {
        const Api* api = nullptr;
        std::string error; // why there is no table; empty on success
    };
    Result Load();

private:
    std::function<std::string()> m_locate;
    std::shared_mutex m_lock;
    std::unique_ptr<Api> m_api;
};

// The process-wide loader, reading the location that the plug-in's transform stored (or the
// library beside this module).
Loader& ProcessLoader();
Loader::Result EnsureApiLoaded();

// The location store under the names the inference's callers use.
void SetLibraryPath(std::string path);
// The stored path, or the library beside the module that holds this code.
std::string GetLibraryPath();

// One line about the runtime on standard error. Not for the audio thread.
void Log(const std::string& line);

} // namespace OnnxRuntime
