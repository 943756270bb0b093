#pragma once

#include "analytics/AnalyticsContext.h"
#include "analytics/AnalyticsManager.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace Analytics {

namespace Private {

// Lives on the stack for one dispatched action: completes every event with the super-properties
// (replacing same-named properties of the tracker) and forwards it. The router's thread.
template <class State> class PropertyDecoratorDispatcher final : public AnalyticsDispatcher {
public:
    PropertyDecoratorDispatcher(State state, AnalyticsDispatcher* next, const SuperPropertyMap* properties)
        : m_state(state), m_next(next), m_properties(properties)
    {
    }

    void SendEvent(TrackedEvent& event) override
    {
        for (const auto& [name, provider] : *m_properties)
            event.properties[name] = provider(m_state);
        m_next->SendEvent(event);
    }
    void SendProfileUpdate(std::string_view name, const PropertyValue& value) override
    {
        m_next->SendProfileUpdate(name, value);
    }

private:
    State m_state;
    AnalyticsDispatcher* m_next;
    const SuperPropertyMap* m_properties;
};

} // namespace Private

// The store subscriber of one plug-in instance: applies the opt-in actions, then offers every
// action to every tracker, whose events pass the decorator on their way to the manager. Events
// and profile updates with text that is not well-formed UTF-8 are dropped here: the encoder
// cannot carry them. Called only on the thread that reports actions (never the audio thread); no
// lock; allocates; reads and writes the settings stores.
class AnalyticsActionRouter {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Creates one tracker per entry, in name order (an empty factory throws
    // std::bad_function_call), then switches the manager as "EnableAnalytics" says.
    AnalyticsActionRouter(std::shared_ptr<AnalyticsManager> manager, const EventTrackerMap& trackers,
                          SuperPropertyMap superProperties, PersistentState persistentState,
                          XqCore::Private::ConfigFileImpl* makerStore, std::function<void()> optInDialogSeen,
                          Clock clock = &std::chrono::system_clock::now);

    void Dispatch(const boost::any& action, XqBase::State state);
    // Applies the choice to every instance of the process and records it with today's day number,
    // also when nothing changes. Off also removes the identifiers that analytics stored.
    void SetOptIn(bool on);

    const std::shared_ptr<AnalyticsManager>& GetManager() const { return m_manager; }

private:
    class Consent;
    class Gate;

    std::shared_ptr<AnalyticsManager> m_manager;
    std::vector<EventTracker> m_trackers;
    SuperPropertyMap m_superProperties;
    PersistentState m_persistentState;
    XqCore::Private::ConfigFileImpl* m_makerStore;
    std::function<void()> m_optInDialogSeen;
    Clock m_clock;
};

// Whole days since 1970-01-01 00:00 UTC.
std::uint32_t DaysSinceEpoch(std::chrono::system_clock::time_point time);
// Whether every text of the event (name, property names, texts in values and lists) is UTF-8.
bool IsWellFormedUtf8(const TrackedEvent& event);
bool IsWellFormedUtf8(const PropertyValue& value);

} // namespace Analytics
