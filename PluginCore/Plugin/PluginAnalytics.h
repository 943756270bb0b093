#pragma once

#include "PluginCore/Context/Store.h"

#include <boost/any.hpp>

#include <functional>
#include <memory>

class Plugin;

// Usage analytics of one instance. The analytics layer completes it and installs a factory with
// Plugin::SetAnalyticsFactory; the first postInit creates the instance's analytics once and
// registers its listener as a handler of the context's action store, so every event the instance
// dispatches (started, stopped, audio configuration, editor opened and closed) reaches it through
// the one store mechanism. Without a factory the events still go to the store's other handlers.
// Threads: the thread that dispatches (the UI thread).
class PluginAnalytics {
public:
    virtual ~PluginAnalytics() = default;
    // One dispatched event (type-erased) with the store's state handle.
    virtual void OnEvent(const boost::any& event, XqBase::State state) = 0;
    virtual bool IsEnabled() const = 0;
};

using PluginAnalyticsFactory = std::function<std::shared_ptr<PluginAnalytics>(Plugin& plugin)>;
