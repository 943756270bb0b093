#pragma once

#include "PluginCore/Protocol/CoreProtocol.h"
#include "XqBase/common/String.h"
#include "platform/module/DynamicLibrary.h"

#include <memory>

namespace Hook {

// One loaded core library with its bound entry point, the path it came from and the module's hook
// configuration text. Read-only once built, so any thread may read it; shared by every holder,
// and the library is closed when the last holder lets go.
class HmoduleWithLoadedCore {
public:
    using String = XqCore::Private::String;

    HmoduleWithLoadedCore(XqPlatform::Module::DynamicLibrary library, PluginCoreCallbackFn callback,
                          String corePath, String hookConfiguration)
        : m_library(std::move(library)),
          m_callback(callback),
          m_corePath(std::move(corePath)),
          m_hookConfiguration(std::move(hookConfiguration))
    {
    }
    HmoduleWithLoadedCore(const HmoduleWithLoadedCore&) = delete;
    HmoduleWithLoadedCore& operator=(const HmoduleWithLoadedCore&) = delete;

    PluginCoreCallbackFn Callback() const { return m_callback; }
    // At most 2047 bytes, so that it fits with its NUL into the instance-creation record.
    const String& CorePath() const { return m_corePath; }
    // At most 1023 bytes; empty when the module carries no configuration.
    const String& HookConfiguration() const { return m_hookConfiguration; }

private:
    // Declared first so that it is closed last, after the texts are gone.
    XqPlatform::Module::DynamicLibrary m_library;
    PluginCoreCallbackFn m_callback;
    String m_corePath;
    String m_hookConfiguration;
};

using LoadedCore = std::shared_ptr<const HmoduleWithLoadedCore>;

} // namespace Hook
