#pragma once

#include "PluginCore/Context/Store.h"
#include "analytics/AnalyticsActions.h"
#include "analytics/AnalyticsDispatcher.h"
#include "analytics/PersistentState.h"

#include <boost/any.hpp>
#include <boost/container/flat_map.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Trackers turn actions into usage events; super-properties are the common properties added to
// every event. Trackers and providers keep unsynchronised state: the calls of one action router
// never overlap (the thread that reports actions, never the audio thread); they allocate.
namespace Analytics {

// (dispatcher, action, state, persistent state): sends events when the action is of its kind.
using EventTracker =
    std::function<void(AnalyticsDispatcher&, const boost::any&, XqBase::State, PersistentState)>;
// A new tracker with fresh state at each call.
using EventTrackerFactory = std::function<EventTracker()>;
// Tracker name (the name of its event) to factory; byte-wise order; a merge keeps present entries.
using EventTrackerMap = boost::container::flat_map<std::string, EventTrackerFactory>;
using SuperPropertyProvider = std::function<PropertyValue(XqBase::State)>;
using SuperPropertyMap = boost::container::flat_map<std::string, SuperPropertyProvider>;

// A provider that ignores the state and answers the value.
template <class T> SuperPropertyProvider Constant(T value)
{
    return [value = PropertyValue(std::move(value))](XqBase::State) { return value; };
}
SuperPropertyProvider Constant(const XqCore::Private::String& value);

// An event builder: the named event without properties, whatever the action.
inline auto EventWithName(std::string_view name)
{
    return [name = std::string(name)](const auto&, XqBase::State) { return TrackedEvent{name, {}}; };
}

// A tracker body that builds the event from the action and sends it.
template <class Builder> auto Track(Builder builder)
{
    return [builder = std::move(builder)](AnalyticsDispatcher& dispatcher, const auto& action,
                                          XqBase::State state, PersistentState) {
        TrackedEvent event = builder(action, state);
        dispatcher.SendEvent(event);
    };
}

// Trackers that call f(dispatcher, action, state, persistent state) for actions that hold exactly
// an A (no conversion; an empty any never matches) and ignore every other action.
template <class A, class F> EventTrackerFactory OnAction(F f)
{
    return [f = std::move(f)]() -> EventTracker {
        return [f](AnalyticsDispatcher& dispatcher, const boost::any& action, XqBase::State state,
                   PersistentState persistent) mutable {
            if (const A* typed = boost::any_cast<A>(&action))
                f(dispatcher, *typed, state, persistent);
        };
    };
}

// The "UI Closed" tracker: remembers the time of the last opening and reports on closing the
// seconds since then (null before any opening), with extra's properties where the event has none.
template <class Clock, class State>
EventTrackerFactory TrackUIClosedWithTimeSinceUIOpenedWithProperties(std::function<PropertyMap(State)> extra)
{
    return [extra]() -> EventTracker {
        return [extra, opened = std::optional<typename Clock::time_point>()](
                   AnalyticsDispatcher& dispatcher, const boost::any& action, XqBase::State state,
                   PersistentState) mutable {
            if (boost::any_cast<NotifyUIOpened>(&action)) {
                opened = Clock::now();
                return;
            }
            if (!boost::any_cast<NotifyUIClosed>(&action))
                return;
            TrackedEvent event{"UI Closed", {}};
            PropertyValue seconds = nullptr;
            if (opened) {
                using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
                const auto ticks = std::chrono::duration_cast<Ticks>(Clock::now() - *opened).count();
                seconds = static_cast<double>(ticks) / 10000000.0;
            }
            event.properties["Seconds since UI Opened"] = std::move(seconds);
            if (extra)
                for (auto& entry : extra(state))
                    event.properties.insert(std::move(entry));
            dispatcher.SendEvent(event);
        };
    };
}

// The analytics side of an instance: the base catalogue of trackers and the common properties.
// Built and asked on the thread of the plug-in's post-initialisation.
class AnalyticsContext {
public:
    explicit AnalyticsContext(std::shared_ptr<XqBase::Store> store);
    virtual ~AnalyticsContext() = default;

    // Ten base trackers, built anew at each call.
    virtual EventTrackerMap GetEventTrackers() const;
    // Ten common properties; the constant ones are measured now, the others for every event.
    virtual SuperPropertyMap GetSuperProperties();

    const std::shared_ptr<XqBase::Store>& GetStore() const { return m_store; }
    const std::string& GetInstanceId() const { return m_instanceId; }

private:
    std::shared_ptr<XqBase::Store> m_store;
    // A fresh version-4 UUID for every context: each instance reports its own.
    std::string m_instanceId;
};

// Inserts every entry of `from` into `into`; entries already present stay.
template <class Map> void MergeKeepingPresent(Map& into, Map from)
{
    for (auto& entry : from)
        into.insert(std::move(entry));
}

} // namespace Analytics
