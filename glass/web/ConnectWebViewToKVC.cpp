#include "glass/web/ConnectWebViewToKVC.h"

#include "XqBase/common/Base64.h"
#include "canvas/core/SimpleTimer.h"
#include "controller/CanvasUICodeToken.h"
#include "glass/web/WebView.h"
#include "messaging/MeterPublish.h"
#include "messaging/MeterResultRecords.h"

#include <fmt/format.h>

#include <deque>
#include <mutex>
#include <thread>

namespace Glass {

namespace {

void RunIgnoringResult(WebView& view, const std::string& script)
{
    view.RunJavaScript(script, [](WebView::JavaScriptResult) {});
}

// Carries the publisher's messages to the page on the UI thread, in the order they were sent.
// Events of values that change on other threads are queued and handed to the UI thread's loop;
// the view is only ever touched there, so it is never kept alive, or destroyed, elsewhere.
// Send: any thread. Drain: the UI thread.
class Outbox : public std::enable_shared_from_this<Outbox> {
public:
    explicit Outbox(std::weak_ptr<WebView> view) : m_view(std::move(view)), m_uiThread(std::this_thread::get_id())
    {
    }

    void Send(array_ref<char> message)
    {
        const std::vector<char> text = Util::Base64Encode(std::span<const char>(message.data(), message.size()));
        std::string script = MakeReceiveMessageScript(std::string_view(text.data(), text.size()));
        if (std::this_thread::get_id() == m_uiThread) {
            bool queued = false;
            {
                std::lock_guard guard(m_lock);
                if (!m_pending.empty()) {
                    // Messages from other threads went first: this one follows them.
                    m_pending.push_back(std::move(script));
                    queued = true;
                }
            }
            if (queued)
                Drain();
            else if (const std::shared_ptr<WebView> view = m_view.lock())
                RunIgnoringResult(*view, script);
            return;
        }
        std::lock_guard guard(m_lock);
        m_pending.push_back(std::move(script));
        if (m_drainPosted)
            return;
        UI::TimerTickSource* source = UI::GetTimerTickSource();
        const std::weak_ptr<Outbox> weak = weak_from_this();
        m_drainPosted = source && source->Post(m_uiThread, [weak] {
            if (const std::shared_ptr<Outbox> self = weak.lock())
                self->Drain();
        });
        // Without a loop on the UI thread nothing could ever deliver it.
        if (!m_drainPosted)
            m_pending.pop_back();
    }

    // Hands every queued message to the page, under the code token of the canvas showing it.
    void Drain()
    {
        const std::shared_ptr<WebView> view = m_view.lock();
        std::optional<UI::CanvasUICodeTokenSentry> entered;
        if (view)
            entered = UI::CanvasUICodeTokenSentry::TryEnter(view->GetUICodeToken());
        for (;;) {
            std::string script;
            {
                std::lock_guard guard(m_lock);
                if (m_pending.empty()) {
                    m_drainPosted = false;
                    return;
                }
                script = std::move(m_pending.front());
                m_pending.pop_front();
            }
            // A view gone or a canvas that turns callers away drops what was queued for it.
            if (view && entered)
                RunIgnoringResult(*view, script);
        }
    }

private:
    const std::weak_ptr<WebView> m_view;
    const std::thread::id m_uiThread;
    std::mutex m_lock;
    std::deque<std::string> m_pending;
    bool m_drainPosted = false;
};

} // namespace

std::string MakeReceiveMessageScript(std::string_view base64)
{
    return fmt::format("if (window.receiveRKVCMessage) {{window.receiveRKVCMessage(\"{}\")}}", base64);
}

std::shared_ptr<RKVCLite::Publisher> ConnectWebViewToKVC(const std::shared_ptr<WebView>& webView,
                                                         Controller::KeyValueCoding& root)
{
    const auto outbox = std::make_shared<Outbox>(webView);
    std::shared_ptr<RKVCLite::Publisher> publisher =
        RKVCLite::Publisher::Create(&root, [outbox](array_ref<char> message) { outbox->Send(message); });
    publisher->SetPublishDelegate(
        "DataStreamResult",
        std::make_shared<RKVCLite::MeterPublish<DSP::Meter::DataStreamResult>>(
            [](const DSP::Meter::DataStreamResult& result) { return MeterResults::EncodeResult(result); }));

    webView->onWebMessage([publisher](std::string_view text) {
        const std::optional<std::vector<char>> bytes = Util::Base64Decode<char>(text);
        if (!bytes || bytes->empty())
            return;
        publisher->ReceiveMessageFromSubscriber(array_ref<char>(bytes->data(), bytes->size()));
    });
    WebView* const view = webView.get();
    const auto ready = [view] { RunIgnoringResult(*view, std::string(kReadinessScript)); };
    webView->onDOMContentLoaded(ready);
    ready();
    return publisher;
}

} // namespace Glass
