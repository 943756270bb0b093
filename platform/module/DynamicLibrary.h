#pragma once

#include <string>

namespace XqPlatform::Module {

// A shared library opened with dlopen (symbols bound at once, kept local to the library).
// One thread at a time per object; Open allocates and may run the library's initialisers.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // A bare name is searched by the loader's search order; a name with '/' is used as the path.
    // Opening again while open closes the previous library first. False with LastError() on failure.
    bool Open(const std::string& nameOrPath);
    bool IsOpen() const { return m_handle != nullptr; }
    // The address exported under `name`, or null (also while not open).
    void* Symbol(const std::string& name) const;
    void Close();
    // Forgets the library without closing it: it stays loaded for the rest of the process (for a
    // library whose threads may outlive its user). Allocates nothing, so it is safe in a library's
    // unload.
    void KeepLoaded() noexcept { m_handle = nullptr; }
    const std::string& LastError() const { return m_error; }

private:
    void* m_handle = nullptr;
    std::string m_error;
};

// Keeps an already loaded library (named as the loader knows it, e.g. "libfoo.so.1") loaded for
// the rest of the process, also once the module that brought it in is unloaded. For libraries
// that keep process-wide state in their own statics: unloaded with us, that state would be lost
// (and leaked) and set up again by the next load. False when the library is not loaded.
bool KeepLoadedForProcess(const char* soname) noexcept;

} // namespace XqPlatform::Module
