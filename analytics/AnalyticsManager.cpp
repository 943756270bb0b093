/*
 * Switches analytics on and off for each manager and for the whole process. Events pass through a
 * manager to its backend, which the factory makes on switching on and which is dropped on
 * switching off. Two kinds of lock are involved, and SetEnabledEverywhere takes the list's before
 * each manager's. The factory and the backend run under the manager's lock, so they must not
 * create or destroy a manager or call SetEnabledEverywhere, which could deadlock.
 */
#include "analytics/AnalyticsManager.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "analytics/AnalyticsIdentity.h"
#include "analytics/MixpanelAnalyticsDispatcher.h"

#include <algorithm>
#include <string>
#include <vector>

#if !defined(XQ_ANALYTICS_PRODUCTION_TOKEN) || !defined(XQ_ANALYTICS_TEST_TOKEN)
#error "the analytics project tokens are build settings (analytics/CMakeLists.txt)"
#endif

namespace Analytics {
namespace {

using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

constexpr std::string_view kProductionToken = XQ_ANALYTICS_PRODUCTION_TOKEN;
constexpr std::string_view kTestToken = XQ_ANALYTICS_TEST_TOKEN;
static_assert(kProductionToken.size() == 32 && kTestToken.size() == 32, "a project token has 32 hex digits");

ConfigFileImpl DeveloperStore()
{
    return ConfigFileImpl(String("SOFTWARE/xqodev/config"));
}

// Every live manager of the process. A manager leaves the list before it is destroyed, so a
// switch that holds the list's lock only reaches whole managers.
struct ManagerList {
    std::mutex mutex;
    std::vector<AnalyticsManager*> managers;
};

ManagerList& Managers()
{
    // Never destroyed: a host may end its instances, and their managers, from an exit handler
    // that runs after the statics made since have gone.
    static auto* const list = new ManagerList;
    return *list;
}

} // namespace

// Listing comes last, when the members are ready: from then on a switch on another thread may
// reach this manager.
AnalyticsManager::AnalyticsManager(BackendFactory factory) : m_factory(std::move(factory))
{
    ManagerList& list = Managers();
    std::lock_guard lock(list.mutex);
    list.managers.push_back(this);
}

// Waits for a running SetEnabledEverywhere to finish; the members are destroyed only after this
// body, when the manager is off the list.
AnalyticsManager::~AnalyticsManager()
{
    ManagerList& list = Managers();
    std::lock_guard lock(list.mutex);
    std::erase(list.managers, this);
}

void AnalyticsManager::SetEnabled(bool on)
{
    // Declared outside the locked block, so that if this is the last reference, the backend is
    // destroyed after the manager's lock is released.
    std::shared_ptr<AnalyticsBackend> released;
    {
        std::lock_guard lock(m_mutex);
        if (on) {
            // Switching on twice keeps the first backend. If the factory throws, the pointer stays
            // null and the manager stays off.
            if (!m_backend)
                m_backend = m_factory();
            return;
        }
        if (!m_backend)
            return;
        m_backend->DeleteAllStoredMessages();
        released = std::move(m_backend);
    }
}

bool AnalyticsManager::IsEnabled() const
{
    std::lock_guard lock(m_mutex);
    return m_backend != nullptr;
}

void AnalyticsManager::SetEnabledEverywhere(bool on)
{
    ManagerList& list = Managers();
    std::lock_guard lock(list.mutex);
    for (AnalyticsManager* manager : list.managers) {
        try {
            manager->SetEnabled(on);
        } catch (...) {
        }
    }
}

void AnalyticsManager::SendEvent(TrackedEvent& event)
{
    // Held through the send: a switch-off on another thread waits for it, then deletes what was
    // stored.
    std::lock_guard lock(m_mutex);
    if (m_backend)
        m_backend->SendEvent(event);
}

void AnalyticsManager::SendProfileUpdate(std::string_view name, const PropertyValue& value)
{
    std::lock_guard lock(m_mutex);
    if (m_backend)
        m_backend->SendProfileUpdate(name, value);
}

std::shared_ptr<AnalyticsManager> CreateAnalyticsManager(ConfigFileImpl& makerStore, const String&,
                                                         bool allowed,
                                                         const std::optional<std::filesystem::path>& database)
{
    const bool on = makerStore.GetBool("EnableAnalytics", false) && allowed;
    // The path is captured by value because the factory outlives this call and runs again at each
    // switch from off to on.
    auto manager = std::make_shared<AnalyticsManager>([database]() -> std::shared_ptr<AnalyticsBackend> {
        return std::make_shared<MixpanelAnalyticsDispatcher>(database, GetOrCreateUserId(),
                                                             GetProjectToken());
    });
    manager->SetEnabled(on);
    return manager;
}

std::shared_ptr<AnalyticsManager> CreateAnalyticsManager(ConfigFileImpl& makerStore, const String& name,
                                                         bool allowed, const std::filesystem::path& database)
{
    // The explicit optional selects the other overload; passing the plain path would call this
    // function again without end.
    return CreateAnalyticsManager(makerStore, name, allowed, std::optional<std::filesystem::path>(database));
}

std::string_view GetProjectToken()
{
    return IsAnalyticsTestEnabled() ? kTestToken : kProductionToken;
}

bool IsAnalyticsTestEnabled()
{
    return DeveloperStore().GetUInt("AnalyticsTest", 0) != 0;
}

// A backend already made keeps the token it was built with; the new setting counts from the next
// switch-on.
void SetAnalyticsTestEnabled(unsigned value)
{
    DeveloperStore().SetUInt("AnalyticsTest", value);
}

} // namespace Analytics
