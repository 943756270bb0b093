#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// The periodic timer that drives a plug-in instance's idle work on the thread that created it (the
// host's UI thread). The UI layer completes it and installs a factory with
// Plugin::SetIdleTimerFactory; without one no timer is created and the owner of the instance calls
// Plugin::onIdle itself. Destroying a timer stops its calls.
class PluginIdleTimer {
public:
    virtual ~PluginIdleTimer() = default;
};

using PluginIdleTimerFactory =
    std::function<std::unique_ptr<PluginIdleTimer>(std::uint32_t intervalMs, std::function<void()> tick)>;
