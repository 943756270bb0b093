/*
 * Owns at most one dlopen handle at a time and hands it on by move, so a handle is closed once
 * unless it was deliberately given up. Reopening, move assignment and destruction all release
 * through Close, which does nothing on a null handle.
 */
#include "platform/module/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace XqPlatform::Module {

DynamicLibrary::~DynamicLibrary()
{
    Close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error))
{
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    // Without this test, self-assignment would close the library and leave the object empty.
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

bool DynamicLibrary::Open(const std::string& nameOrPath)
{
    // The previous library goes even when the new name then proves empty or cannot be loaded.
    Close();
    m_error.clear();
    if (nameOrPath.empty()) {
        m_error = "empty library name";
        return false;
    }
    // Binding at once makes an unresolved function fail here, with a message, instead of at its
    // first call.
    m_handle = ::dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        // dlerror clears its message once read, so it is called once and the text copied.
        const char* error = ::dlerror();
        m_error = error != nullptr ? error : "dlopen failed";
        return false;
    }
    return true;
}

void* DynamicLibrary::Symbol(const std::string& name) const
{
    if (m_handle == nullptr || name.empty()) {
        return nullptr;
    }
    return ::dlsym(m_handle, name.c_str());
}

void DynamicLibrary::Close()
{
    if (m_handle != nullptr) {
        ::dlclose(m_handle);
        m_handle = nullptr;
    }
}

bool KeepLoadedForProcess(const char* soname) noexcept
{
    // The handle is never closed: NODELETE marks the library itself, and the extra reference
    // keeps it even on loaders that ignore the flag for libraries already loaded.
    return soname != nullptr && dlopen(soname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

} // namespace XqPlatform::Module
