#include "analytics/MixpanelPersistenceLayer.h"

#include "analytics/detail/MixpanelSender.h"

#include <chrono>
#include <future>
#include <thread>

namespace Analytics {
namespace {

constexpr std::int64_t kKeptSeconds = 5 * 24 * 60 * 60;

std::int64_t SystemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

MixpanelPersistenceLayer::MixpanelPersistenceLayer(std::string_view baseUrl,
                                                   const std::optional<std::filesystem::path>& database,
                                                   WallClock clock)
    : m_databasePath(database),
      m_impl(std::make_unique<Impl>(baseUrl, database, clock ? std::move(clock) : WallClock(&SystemSeconds))),
      m_thread(std::make_shared<WorkThread>()), m_tasks(std::make_unique<PPLxTaskContext>(m_thread))
{
    Impl* impl = m_impl.get();
    PPLxTaskContext* tasks = m_tasks.get();
    std::weak_ptr<WorkThread> thread = m_thread;
    m_thread->Execute([impl, tasks, thread] {
        if (impl->databasePath) {
            impl->database.reset();
            impl->database = MixpanelDatabase::Open(*impl->databasePath);
        }
        if (!impl->database)
            return;
        impl->database->DeleteMessagesOlderThan(impl->clock() - kKeptSeconds);
        NextMessageSender{impl, tasks, thread}();
    });
}

MixpanelPersistenceLayer::~MixpanelPersistenceLayer()
{
    // Continuations that end from now on wait for this thread, since the work thread stops next
    // and runs what is queued. Without the thread they post nothing, so a row whose answer comes
    // late stays stored.
    m_tasks->Close();
    m_thread->Stop();
    m_thread.reset();
    m_tasks.reset();
    m_impl.reset();
}

void MixpanelPersistenceLayer::SendOrStoreMessage(MixpanelMessageType type, const MixpanelEncodedData& data)
{
    Impl* impl = m_impl.get();
    PPLxTaskContext* tasks = m_tasks.get();
    std::weak_ptr<WorkThread> thread = m_thread;
    m_thread->Execute([impl, tasks, thread, type, data] {
        std::optional<std::int64_t> rowId;
        if (impl->database)
            rowId = impl->database->InsertMessage({type, impl->clock(), data});
        if (impl->sendingHalted)
            return;
        sendMessage(thread, *impl, *tasks, rowId, type, data, [] {});
    });
}

bool MixpanelPersistenceLayer::WaitUntilIdle(std::chrono::milliseconds timeout)
{
    // A probe job sees every job posted before it. Once a probe finds no request in flight, the
    // jobs that finished requests posted have all been queued; a second clean probe, behind
    // them, shows that none of them started another request.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int cleanProbes = 0;
    while (cleanProbes < 2) {
        auto probe = std::make_shared<std::promise<bool>>();
        auto answer = probe->get_future();
        PPLxTaskContext* tasks = m_tasks.get();
        m_thread->Execute([tasks, probe] { probe->set_value(tasks->HasPending()); });
        if (answer.wait_until(deadline) != std::future_status::ready)
            return false;
        if (answer.get()) {
            cleanProbes = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } else {
            ++cleanProbes;
        }
    }
    return true;
}

void MixpanelPersistenceLayer::DeleteAllStoredMessages()
{
    Impl* impl = m_impl.get();
    m_thread->Execute([impl] {
        if (impl->database)
            impl->database->DeleteAllMessages();
    });
}

} // namespace Analytics
