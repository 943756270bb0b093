#include "PluginCore/Library/CoreSubsystems.h"
#include "PluginCore/Plugin/PluginCoreCallback.h"
#include "PluginCore/Protocol/CoreProtocol.h"
#include "dsp/filters/ResamplerEngine.h"

#include <cstdint>

#define XQ_CORE_EXPORT extern "C" __attribute__((visibility("default")))

// The module's entry into the core; its first call puts the core's subsystems together. Never
// throws (the dispatcher catches everything; a start-up that throws fails the call).
XQ_CORE_EXPORT std::int32_t PluginCoreCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                               PluginCoreInstance* instance, void* data)
{
    try {
        XqPluginCore::StartCoreSubsystems();
    } catch (...) {
        return static_cast<std::int32_t>(CoreRetval::Failed);
    }
    return static_cast<std::int32_t>(XqPluginCore::PluginCoreCallbackImpl(version, selector, thread, instance, data));
}

// Lets a module check the core before calling it.
XQ_CORE_EXPORT std::uint32_t PluginCoreInterfaceVersion()
{
    return kPluginCoreInterfaceVersion;
}

namespace {

// The resampler's exported interface lives in a static library; referencing it here links it into
// the module so the version script can export it.
[[gnu::used]] const void* const kResamplerExports[] = {
    reinterpret_cast<const void*>(&XqResampler::ResamplerEngine::Create),
    reinterpret_cast<const void*>(&XqResampler::ResamplerEngine::Destroy),
    reinterpret_cast<const void*>(&XqResampler::GetDefaultFilterParams),
    reinterpret_cast<const void*>(&XqResampler::ComputeFilterParams),
};

} // namespace
