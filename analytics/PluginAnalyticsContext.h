#pragma once

#include "analytics/AnalyticsContext.h"

#include <string>
#include <string_view>

class Plugin;

namespace Analytics {

// The first-ever tracker body: on its first call it stores "Sent" under
// "Analytics::TrackFirstEver Sent <event>" and sends the event without properties, unless a value
// is stored there already (by any instance, in any run). Later calls do nothing. Thread of the
// trackers.
class TrackFirstEver {
public:
    explicit TrackFirstEver(std::string_view eventName);

    void operator()(AnalyticsDispatcher& dispatcher, PersistentState persistent);
    template <class Action>
    void operator()(AnalyticsDispatcher& dispatcher, const Action&, XqBase::State, PersistentState persistent)
    {
        (*this)(dispatcher, persistent);
    }

    const std::string& GetKey() const { return m_key; }

private:
    std::string m_eventName;
    std::string m_key;
    bool m_sent = false;
};

// The analytics side of a plug-in instance: the base catalogue and properties, and with a plug-in
// the six properties of the build and its host (captured when asked for) and the product's
// first-ever event. Without a plug-in (the standalone program) it adds nothing. Thread of the
// plug-in's post-initialisation; GetSuperProperties asks the hook for its host information.
class PluginAnalyticsContext : public AnalyticsContext {
public:
    PluginAnalyticsContext(std::shared_ptr<XqBase::Store> store, Plugin* plugin);

    EventTrackerMap GetEventTrackers() const override;
    SuperPropertyMap GetSuperProperties() override;

    // "Standalone", "VST", ... "VST3" for the codes 0 to 11; "Unknown" beyond.
    static std::string TargetName(std::uint32_t code);
    // The display name of a recognised host, else the executable's file name; a blank; its version.
    static std::string HostApplicationText();

protected:
    Plugin* GetPlugin() const { return m_plugin; }

private:
    Plugin* m_plugin;
};

} // namespace Analytics
