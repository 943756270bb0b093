#include "glass/web/ConnectWebViewToKVC.h"

#include "XqBase/common/Base64.h"
#include "glass/web/WebView.h"
#include "messaging/MeterPublish.h"
#include "messaging/MeterResultRecords.h"

#include <fmt/format.h>

namespace Glass {

namespace {

void RunIgnoringResult(WebView& view, const std::string& script)
{
    view.RunJavaScript(script, [](WebView::JavaScriptResult) {});
}

} // namespace

std::string MakeReceiveMessageScript(std::string_view base64)
{
    return fmt::format("if (window.receiveRKVCMessage) {{window.receiveRKVCMessage(\"{}\")}}", base64);
}

std::shared_ptr<RKVCLite::Publisher> ConnectWebViewToKVC(const std::shared_ptr<WebView>& webView,
                                                         Controller::KeyValueCoding& root)
{
    const std::weak_ptr<WebView> weak = webView;
    std::shared_ptr<RKVCLite::Publisher> publisher =
        RKVCLite::Publisher::Create(&root, [weak](array_ref<char> message) {
            const std::shared_ptr<WebView> view = weak.lock();
            if (!view)
                return;
            const std::vector<char> text =
                Util::Base64Encode(std::span<const char>(message.data(), message.size()));
            RunIgnoringResult(*view, MakeReceiveMessageScript(std::string_view(text.data(), text.size())));
        });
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
