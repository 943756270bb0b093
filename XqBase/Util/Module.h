#pragma once

#include "XqBase/Util/FilePath.h"
#include "XqBase/common/String.h"
#include "platform/module/DynamicLibrary.h"

#include <cstdint>
#include <vector>

namespace Util {

enum class ModuleArchitecture : std::int32_t {
    X86 = 0,
    X64 = 1,
    IA64 = 2,
};

// A loadable library, loaded on demand and freed with the object. One thread at a time; Load may
// block on the loader and allocates.
class Module {
public:
    // A bare file name (searched by the loader) or a full path, stored unchanged.
    explicit Module(const XqCore::Private::String& name);
    explicit Module(const FilePath& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool IsLoaded() const { return m_library.IsOpen(); }
    // True when loaded, now or before; an empty name fails without asking the loader.
    bool Load();
    // Null while not loaded or when nothing is exported under that name.
    void* GetFunction(const XqCore::Private::String& functionName) const;
    void Unload();

    const XqCore::Private::String& GetName() const { return m_name; }

private:
    XqCore::Private::String m_name;
    XqPlatform::Module::DynamicLibrary m_library;
};

// The processor a library or program file was built for: one element, or none when the file is not
// an executable image (ELF or PE) or its machine is none of the three. Reads the file's header only.
std::vector<ModuleArchitecture> GetModuleMachineTypes(const XqCore::Private::String& path);

} // namespace Util
