#pragma once

#include "analytics/AnalyticsBackend.h"
#include "analytics/AnalyticsDispatcher.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace XqCore::Private {
class ConfigFileImpl;
class String;
} // namespace XqCore::Private

namespace Analytics {

// The opt-in gate: a backend exists exactly while analytics is on, and every event sent while it
// is off is dropped before it is encoded. Held by a shared pointer. Every manager of the process
// is listed, so that the user's choice reaches all instances at once (SetEnabledEverywhere).
// Threads: any but the audio thread; each call holds the manager's lock, so another instance's
// thread may switch it while its own reports actions; switching on allocates.
class AnalyticsManager final : public AnalyticsDispatcher {
public:
    using BackendFactory = std::function<std::shared_ptr<AnalyticsBackend>()>;

    explicit AnalyticsManager(BackendFactory factory);
    // Releases the backend without deleting what it still holds.
    ~AnalyticsManager() override;
    AnalyticsManager(const AnalyticsManager&) = delete;
    AnalyticsManager& operator=(const AnalyticsManager&) = delete;

    // On: a backend from the factory when there is none (an empty factory throws
    // std::bad_function_call). Off: the backend's stored messages are deleted, then it is released.
    void SetEnabled(bool on);
    bool IsEnabled() const;
    // The user's choice, applied to every manager of the process. A manager whose factory fails
    // stays off; the others are still switched.
    static void SetEnabledEverywhere(bool on);

    void SendEvent(TrackedEvent& event) override;
    void SendProfileUpdate(std::string_view name, const PropertyValue& value) override;

private:
    BackendFactory m_factory;
    mutable std::mutex m_mutex;
    std::shared_ptr<AnalyticsBackend> m_backend;
};

// A manager whose backends queue in `database` ("analytics.db"; "altAnalytics.db" beside it) and
// read the user id and the project token anew whenever analytics is switched on. It starts on
// when "EnableAnalytics" of the maker-wide store is set and `allowed` holds. The name is accepted
// for the callers' sake and not used.
std::shared_ptr<AnalyticsManager>
CreateAnalyticsManager(XqCore::Private::ConfigFileImpl& makerStore, const XqCore::Private::String& name,
                       bool allowed, const std::optional<std::filesystem::path>& database);
std::shared_ptr<AnalyticsManager> CreateAnalyticsManager(XqCore::Private::ConfigFileImpl& makerStore,
                                                         const XqCore::Private::String& name, bool allowed,
                                                         const std::filesystem::path& database);

// The project token of the build: the test token while the developer setting "AnalyticsTest" is
// non-zero, else the production token. Each call reads the developer key anew. Any thread but the
// audio thread (reads a settings file).
std::string_view GetProjectToken();
bool IsAnalyticsTestEnabled();
void SetAnalyticsTestEnabled(unsigned value);

} // namespace Analytics
