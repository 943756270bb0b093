// A stand-in for the core library: exports the core entry and forwards every call to a handler
// that the test program installs.
#include "PluginCore/Protocol/CoreProtocol.h"

#include <atomic>

namespace {

using Handler = std::int32_t (*)(void* context, std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                 PluginCoreInstance* instance, void* data);

std::atomic<Handler> g_handler{nullptr};
std::atomic<void*> g_context{nullptr};

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t
PluginCoreCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread, PluginCoreInstance* instance,
                   void* data)
{
    const Handler handler = g_handler.load();
    if (!handler)
        return static_cast<std::int32_t>(CoreRetval::Failed);
    return handler(g_context.load(), version, selector, thread, instance, data);
}

extern "C" __attribute__((visibility("default"))) void FakeCoreSetHandler(Handler handler, void* context)
{
    g_context.store(context);
    g_handler.store(handler);
}
