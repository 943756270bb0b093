#pragma once

#include "analytics/MixpanelPersistenceLayer.h"
#include "analytics/WorkThread.h"
#include "analytics/detail/PPLxScheduler.h"

// Keeps the library's one-letter U() macro out of every file that includes this one.
#define _TURN_OFF_PLATFORM_STRING
#include <cpprest/http_client.h>
#include <pplx/pplxtasks.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Analytics {

// The layer's state. sendingHalted and database are touched only by jobs, which run one at a time
// (on the work thread, or on the destroying thread after it ended); the client is thread-safe.
struct MixpanelPersistenceLayer::Impl {
    Impl(std::string_view baseUrl, std::optional<std::filesystem::path> path, WallClock wallClock);

    bool sendingHalted = false;
    std::optional<std::filesystem::path> databasePath;
    std::optional<MixpanelDatabase> database;
    web::http::client::http_client client;
    WallClock clock;
};

// The requests in flight, the source that cancels them and the scheduler their continuations run
// on (the work thread). Run and HasPending: the work thread only. Close: the destroying thread,
// before it stops the work thread. The destructor runs after the work thread has stopped: it
// cancels every request and runs their last continuations on its own thread until all have ended.
class PPLxTaskContext {
public:
    explicit PPLxTaskContext(std::weak_ptr<WorkThread> thread);
    ~PPLxTaskContext();
    PPLxTaskContext(const PPLxTaskContext&) = delete;
    PPLxTaskContext& operator=(const PPLxTaskContext&) = delete;

    // Drops the finished tasks, then starts one with the context's token and keeps it. Every
    // continuation that start adds must be given the options, so that it runs on the work thread.
    void Run(const std::function<pplx::task<void>(pplx::cancellation_token, const pplx::task_options&)>& start);
    // Whether a request or its continuations are still running.
    bool HasPending() const;
    void Close();

private:
    std::shared_ptr<PPLxScheduler> m_scheduler;
    pplx::task_options m_options;
    pplx::cancellation_token_source m_source;
    std::vector<pplx::task<void>> m_tasks;
};

// Work thread only. Starts one GET for the message and returns at once. A 200 answer posts a job
// that deletes the row (when there is one) and calls onSent; any other answer or a failure posts
// a job that halts the layer. The answer is looked at on the work thread too; once the layer is
// being destroyed, on the destroying thread, where the work thread is gone and nothing is posted.
void sendMessage(const std::weak_ptr<WorkThread>& thread, MixpanelPersistenceLayer::Impl& impl,
                 PPLxTaskContext& tasks, std::optional<std::int64_t> rowId, MixpanelMessageType type,
                 const MixpanelEncodedData& data, std::function<void()> onSent);

// The chain that sends the stored messages one after another, each after the previous one was
// accepted and deleted. Work thread only.
struct NextMessageSender {
    MixpanelPersistenceLayer::Impl* impl;
    PPLxTaskContext* tasks;
    std::weak_ptr<WorkThread> thread;
    void operator()() const;
};

// client.request. The thread checker's ignore list names it for what the library does inside on
// the calling thread (copies and frees of blocks its own threads made); it stays out of line and
// calls the library through one more out-of-line step, since the checker's stack shows a frame
// only for a function that called another of ours, not for the one that called the library.
[[gnu::noinline]] pplx::task<web::http::http_response> StartHttpRequest(web::http::client::http_client& client,
                                                                       const web::http::http_request& request,
                                                                       const pplx::cancellation_token& token);

// The relative address of one message: the type's path, "?data=" with the text unencoded, "&ip=1".
std::string MakeRequestAddress(MixpanelMessageType type, const MixpanelEncodedData& data);

} // namespace Analytics
