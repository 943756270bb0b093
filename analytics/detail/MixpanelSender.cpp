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

PPLxTaskContext::PPLxTaskContext() = default;

PPLxTaskContext::~PPLxTaskContext()
{
    m_source.cancel();
    for (auto& task : m_tasks) {
        try {
            task.wait();
        } catch (...) {
        }
    }
    m_tasks.clear();
}

void PPLxTaskContext::Run(const std::function<pplx::task<void>(pplx::cancellation_token)>& start)
{
    std::erase_if(m_tasks,
                  [](const pplx::task<void>& task) { return task == pplx::task<void>() || task.is_done(); });
    m_tasks.push_back(start(m_source.get_token()));
}

bool PPLxTaskContext::HasPending() const
{
    return std::any_of(m_tasks.begin(), m_tasks.end(), [](const pplx::task<void>& task) {
        return task != pplx::task<void>() && !task.is_done();
    });
}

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

void sendMessage(const std::weak_ptr<WorkThread>& thread, MixpanelPersistenceLayer::Impl& impl,
                 PPLxTaskContext& tasks, std::optional<std::int64_t> rowId, MixpanelMessageType type,
                 const MixpanelEncodedData& data, std::function<void()> onSent)
{
    MixpanelPersistenceLayer::Impl* record = &impl;
    tasks.Run([&, record](pplx::cancellation_token token) {
        try {
            web::http::http_request request(web::http::methods::GET);
            request.set_request_uri(utility::conversions::to_string_t(MakeRequestAddress(type, data)));
            // The continuations run on the library's threads, where the thread checker is told
            // to ignore every report: they only post to the work thread.
            return record->client.request(request, token)
                .then([record, thread, rowId, onSent = std::move(onSent)](web::http::http_response response) {
                    // Only 200 is an acceptance; 202 and 204 are refusals too.
                    if (response.status_code() != web::http::status_codes::OK) {
                        PostHalt(thread, record);
                        return;
                    }
                    if (auto worker = thread.lock())
                        worker->Execute([record, rowId, onSent] {
                            if (record->database && rowId)
                                record->database->DeleteMessage(*rowId);
                            if (onSent)
                                onSent();
                        });
                })
                .then([record, thread](pplx::task<void> previous) {
                    try {
                        previous.get();
                    } catch (...) {
                        PostHalt(thread, record);
                    }
                });
        } catch (...) {
            // Stored data that makes no valid address (the file is outside input) counts as refused.
            PostHalt(thread, record);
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
    sendMessage(thread, *impl, *tasks, next->first, next->second.type, next->second.data, *this);
}

} // namespace Analytics
