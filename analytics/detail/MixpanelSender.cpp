/*
 * Stored messages leave as GET requests, one after another, without blocking the work thread.
 * NextMessageSender takes a message from the database, sendMessage starts its request in the
 * PPLxTaskContext, and the continuation turns the answer into a job for the work thread. That job
 * either deletes the row and calls the sender again or sets sendingHalted, which ends the chain.
 * The context keeps the tasks so that its destructor can cancel them and wait for their ends.
 */
#include "analytics/detail/MixpanelSender.h"

#include <cpprest/uri_builder.h>

#include <algorithm>

namespace Analytics {
namespace {

web::http::client::http_client_config ClientConfig()
{
    web::http::client::http_client_config config;
    config.set_validate_certificates(true);
    return config;
}

[[gnu::noinline]] pplx::task<web::http::http_response> RequestInLibrary(web::http::client::http_client& client,
                                                                       const web::http::http_request& request,
                                                                       const pplx::cancellation_token& token)
{
    return client.request(request, token);
}

// The flag is set by a job and not here, which keeps it in the hands of jobs alone. Once the work
// thread object is gone the lock fails and nothing is posted, so the raw pointer is not used
// either.
void PostHalt(const std::weak_ptr<WorkThread>& thread, MixpanelPersistenceLayer::Impl* impl)
{
    if (auto worker = thread.lock())
        worker->Execute([impl] { impl->sendingHalted = true; });
}

} // namespace

MixpanelPersistenceLayer::Impl::Impl(std::string_view baseUrl, std::optional<std::filesystem::path> path,
                                     WallClock wallClock)
    : databasePath(std::move(path)),
      client(utility::conversions::to_string_t(std::string(baseUrl)), ClientConfig()),
      clock(std::move(wallClock))
{
}

PPLxTaskContext::PPLxTaskContext(std::weak_ptr<WorkThread> thread)
    : m_scheduler(std::make_shared<PPLxScheduler>(std::move(thread))), m_options(m_scheduler)
{
}

PPLxTaskContext::~PPLxTaskContext()
{
    // The order matters: after Close, continuations are kept in the scheduler's list, the
    // cancellation then makes open requests end, and RunUntil runs what they hand over. Only then
    // can the tasks be dropped.
    m_scheduler->Close();
    m_source.cancel();
    // Waiting on a task would never end: its last continuation needs this thread to run it.
    m_scheduler->RunUntil([this] { return !HasPending(); });
    m_tasks.clear();
}

void PPLxTaskContext::Run(
    const std::function<pplx::task<void>(pplx::cancellation_token, const pplx::task_options&)>& start)
{
    // The comparison with an empty task comes first because is_done throws on a
    // default-constructed one.
    std::erase_if(m_tasks,
                  [](const pplx::task<void>& task) { return task == pplx::task<void>() || task.is_done(); });
    m_tasks.push_back(start(m_source.get_token(), m_options));
}

void PPLxTaskContext::Close()
{
    m_scheduler->Close();
}

bool PPLxTaskContext::HasPending() const
{
    return std::any_of(m_tasks.begin(), m_tasks.end(), [](const pplx::task<void>& task) {
        return task != pplx::task<void>() && !task.is_done();
    });
}

// An Event with the data "YWI=" gives "/track/?data=YWI=&ip=1"; a ProfileUpdate differs only in
// the path, "/engage/".
std::string MakeRequestAddress(MixpanelMessageType type, const MixpanelEncodedData& data)
{
    std::string path;
    switch (type) {
    case MixpanelMessageType::Event:
        path = "/track/";
        break;
    case MixpanelMessageType::ProfileUpdate:
        path = "/engage/";
        break;
    }
    web::uri_builder builder(utility::conversions::to_string_t(path));
    // The base64 text goes in as it is: '+', '/' and '=' stay literal.
    builder.append_query(_XPLATSTR("data"), utility::conversions::to_string_t(data), false);
    builder.append_query(_XPLATSTR("ip"), _XPLATSTR("1"), false);
    return utility::conversions::to_utf8string(builder.to_string());
}

pplx::task<web::http::http_response> StartHttpRequest(web::http::client::http_client& client,
                                                      const web::http::http_request& request,
                                                      const pplx::cancellation_token& token)
{
    return RequestInLibrary(client, request, token);
}

void sendMessage(const std::weak_ptr<WorkThread>& thread, MixpanelPersistenceLayer::Impl& impl,
                 PPLxTaskContext& tasks, std::optional<std::int64_t> rowId, MixpanelMessageType type,
                 const MixpanelEncodedData& data, std::function<void()> onSent)
{
    MixpanelPersistenceLayer::Impl* record = &impl;
    // Capturing by reference is enough here, since Run calls this function before it returns. The
    // continuation below outlives the call and therefore holds its own copies, with the layer's
    // state as a plain pointer.
    tasks.Run([&, record](pplx::cancellation_token token, const pplx::task_options& options) {
        try {
            web::http::http_request request(web::http::methods::GET);
            request.set_request_uri(utility::conversions::to_string_t(MakeRequestAddress(type, data)));
            // One continuation that takes the task: it runs on the work thread whatever the answer,
            // a failure and a cancellation included, so the library never drops one of ours on its
            // own thread.
            return StartHttpRequest(record->client, request, token)
                .then([record, thread, rowId, onSent = std::move(onSent)](pplx::task<web::http::http_response> answer) {
                    try {
                        // get rethrows what made the request fail, a cancellation included, so
                        // those cases end in the catch below.
                        const web::http::http_response response = answer.get();
                        // Only 200 is an acceptance; 202 and 204 are refusals too.
                        if (response.status_code() != web::http::status_codes::OK) {
                            PostHalt(thread, record);
                            return;
                        }
                        if (auto worker = thread.lock())
                            worker->Execute([record, rowId, onSent] {
                                // The row goes before onSent runs: the next sender reads the same
                                // database and could otherwise pick up the message just sent.
                                // Without a row id only onSent is called.
                                if (record->database && rowId)
                                    record->database->DeleteMessage(*rowId);
                                if (onSent)
                                    onSent();
                            });
                    } catch (...) {
                        PostHalt(thread, record);
                    }
                }, options);
        } catch (...) {
            // Stored data that makes no valid address (the file is outside input) counts as refused.
            PostHalt(thread, record);
            // Run needs a task to keep; this one is already finished and is dropped at the next
            // Run.
            return pplx::task_from_result();
        }
    });
}

void NextMessageSender::operator()() const
{
    if (impl->sendingHalted || !impl->database)
        return;
    auto next = GetOneMessage(*impl->database);
    if (!next)
        return;
    // The sender hands over a copy of itself as onSent, which is what continues the chain. It
    // stops by itself when the database has no further message, and a later call has to start it
    // again.
    sendMessage(thread, *impl, *tasks, next->first, next->second.type, next->second.data, *this);
}

} // namespace Analytics
