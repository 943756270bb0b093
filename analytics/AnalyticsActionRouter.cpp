#include "analytics/AnalyticsActionRouter.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/Utf8.h"
#include "analytics/AnalyticsIdentity.h"

namespace Analytics {
namespace {

bool IsWellFormedUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = XqCore::Private::WellFormedUtf8Length(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

} // namespace

bool IsWellFormedUtf8(const PropertyValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return IsWellFormedUtf8(std::string_view(*text));
    if (const auto* list = std::get_if<PropertyList>(&value)) {
        for (const PropertyValue& item : *list)
            if (!IsWellFormedUtf8(item))
                return false;
    }
    return true;
}

bool IsWellFormedUtf8(const TrackedEvent& event)
{
    if (!IsWellFormedUtf8(std::string_view(event.name)))
        return false;
    for (const auto& [name, value] : event.properties)
        if (!IsWellFormedUtf8(std::string_view(name)) || !IsWellFormedUtf8(value))
            return false;
    return true;
}

std::uint32_t DaysSinceEpoch(std::chrono::system_clock::time_point time)
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    const std::int64_t ticks = std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count();
    return static_cast<std::uint32_t>(ticks / 864000000000LL);
}

// In front of the decorator: while analytics is off, trackers' events end here, before any common
// property (the machine id among them) is measured.
class AnalyticsActionRouter::Consent final : public AnalyticsDispatcher {
public:
    Consent(const AnalyticsManager& manager, AnalyticsDispatcher& next) : m_manager(manager), m_next(next) {}
    void SendEvent(TrackedEvent& event) override
    {
        if (m_manager.IsEnabled())
            m_next.SendEvent(event);
    }
    void SendProfileUpdate(std::string_view name, const PropertyValue& value) override
    {
        if (m_manager.IsEnabled())
            m_next.SendProfileUpdate(name, value);
    }

private:
    const AnalyticsManager& m_manager;
    AnalyticsDispatcher& m_next;
};

// Between the decorator and the manager: what the encoder cannot carry goes no further.
class AnalyticsActionRouter::Gate final : public AnalyticsDispatcher {
public:
    explicit Gate(AnalyticsDispatcher& next) : m_next(next) {}
    void SendEvent(TrackedEvent& event) override
    {
        if (IsWellFormedUtf8(event))
            m_next.SendEvent(event);
    }
    void SendProfileUpdate(std::string_view name, const PropertyValue& value) override
    {
        if (IsWellFormedUtf8(name) && IsWellFormedUtf8(value))
            m_next.SendProfileUpdate(name, value);
    }

private:
    AnalyticsDispatcher& m_next;
};

AnalyticsActionRouter::AnalyticsActionRouter(std::shared_ptr<AnalyticsManager> manager,
                                             const EventTrackerMap& trackers,
                                             SuperPropertyMap superProperties,
                                             PersistentState persistentState,
                                             XqCore::Private::ConfigFileImpl* makerStore,
                                             std::function<void()> optInDialogSeen, Clock clock)
    : m_manager(std::move(manager)), m_superProperties(std::move(superProperties)),
      m_persistentState(persistentState), m_makerStore(makerStore),
      m_optInDialogSeen(std::move(optInDialogSeen)), m_clock(std::move(clock))
{
    m_trackers.reserve(trackers.size());
    for (const auto& [name, factory] : trackers)
        m_trackers.push_back(factory());
    const bool on = m_makerStore && m_makerStore->GetBool("EnableAnalytics", false);
    m_manager->SetEnabled(on);
}

void AnalyticsActionRouter::Dispatch(const boost::any& action, XqBase::State state)
{
    if (boost::any_cast<EnableAnalytics>(&action))
        SetOptIn(true);
    else if (boost::any_cast<DisableAnalytics>(&action))
        SetOptIn(false);
    else if (boost::any_cast<NotifyOptInDialogSeen>(&action))
        m_optInDialogSeen();

    Gate gate(*m_manager);
    Private::PropertyDecoratorDispatcher<XqBase::State> decorator(state, &gate, &m_superProperties);
    Consent consent(*m_manager, decorator);
    for (EventTracker& tracker : m_trackers)
        tracker(consent, action, state, m_persistentState);
}

void AnalyticsActionRouter::SetOptIn(bool on)
{
    // The choice is the user's, not the instance's: every instance of the process follows it.
    AnalyticsManager::SetEnabledEverywhere(on);
    if (!on)
        DeleteStoredIdentifiers();
    if (!m_makerStore)
        return;
    m_makerStore->SetBool("EnableAnalytics", on);
    m_makerStore->SetUInt("LastChangedOptInDaysSinceEpoch", DaysSinceEpoch(m_clock()));
}

} // namespace Analytics
