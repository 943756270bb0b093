#pragma once

#include "analytics/MixpanelDatabase.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace Analytics {

class PPLxTaskContext;
class WorkThread;

// Stores each message in its queue database, sends it at once and deletes it when the service
// accepts it (status 200). The first refusal or failed request halts sending for the layer's life;
// what stayed stored is sent, oldest first and one at a time, by the next layer on the same file,
// which first discards messages stored more than five days earlier.
// Threads: the three public operations may be called from any thread and only post jobs; every
// database access and decision runs on the layer's own work thread.
class MixpanelPersistenceLayer {
public:
    // Seconds since 1970-01-01 UTC; the system clock unless a test gives its own.
    using WallClock = std::function<std::int64_t()>;

    // baseUrl: the service's address without a path. Throws when the HTTP client refuses it.
    // Without a database file the layer stores nothing: each message is sent once.
    MixpanelPersistenceLayer(std::string_view baseUrl, const std::optional<std::filesystem::path>& database,
                             WallClock clock = {});
    // Any thread but the layer's own; blocks until the work thread has ended and the requests in
    // flight are cancelled. Their messages stay stored.
    ~MixpanelPersistenceLayer();
    MixpanelPersistenceLayer(const MixpanelPersistenceLayer&) = delete;
    MixpanelPersistenceLayer& operator=(const MixpanelPersistenceLayer&) = delete;

    // Returns at once; the layer keeps its own copy of the data.
    void SendOrStoreMessage(MixpanelMessageType type, const MixpanelEncodedData& data);
    // Returns at once; requests in flight go on.
    void DeleteAllStoredMessages();

    // Any thread but the layer's own; blocks. Waits until no job is queued and no request is in
    // flight; false when that has not happened within the time-out.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);

    // Any thread: the file given at construction.
    const std::optional<std::filesystem::path>& GetDatabasePath() const { return m_databasePath; }

    struct Impl;

private:
    std::optional<std::filesystem::path> m_databasePath;
    std::unique_ptr<Impl> m_impl;
    std::shared_ptr<WorkThread> m_thread;
    std::unique_ptr<PPLxTaskContext> m_tasks;
};

} // namespace Analytics
