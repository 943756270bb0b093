// A byte stream from the web helper, cut into frames and read field by field as the editor reads
// them; then the same bytes as a page's request for a "resource:" address. Whatever the input, no
// path that could leave the archive reaches the resource provider.
#include "platform/webview/HelperFrames.h"
#include "platform/webview/OqWebView.h"
#include "platform/webview/PagePolicy.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <string_view>

namespace WV = XqPlatform::WebView;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const char> bytes(reinterpret_cast<const char*>(data), size);
    WV::FrameAssembler assembler;
    // Pieces of every size the socket may hand over.
    for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 2 + 1) {
        if (!assembler.Add(bytes.subspan(at, std::min(piece, bytes.size() - at))))
            break;
        while (auto body = assembler.Next()) {
            const auto frame = WV::Frame::Decode(std::move(*body));
            if (!frame)
                continue;
            for (const std::string_view key :
                 {"t", "id", "uri", "text", "title", "plug", "ok", "body", "allowedOrigins"}) {
                (void)frame->Text(key);
                (void)frame->Unsigned(key);
                (void)frame->Boolean(key);
                (void)frame->Bin(key);
                (void)frame->Texts(key);
            }
        }
    }

    const std::string_view uri(bytes.data(), bytes.size());
    const std::function<std::span<const char>(std::string_view)> provider = [](std::string_view path) {
        if (!OqWebView::IsSafeResourcePath(path))
            std::abort();
        return std::span<const char>("x", 1);
    };
    const auto reply = OqWebView::AnswerResourceRequest(uri, &provider);
    if (reply.response && reply.response->headers.rfind("Content-Type: ", 0) != 0)
        std::abort();
    (void)WV::DecideNavigation(WV::FromInternalAddress(WV::ToInternalAddress(uri)), "", {});
    return 0;
}
