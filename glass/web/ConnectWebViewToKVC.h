#pragma once

#include "controller/KeyValueCoding.h"
#include "messaging/LitePublisher.h"

#include <memory>
#include <string>
#include <string_view>

namespace Glass {

class WebView;

// Lets the page of `webView` read, write and subscribe to values below `root` (which outlives
// the publisher) with the lite
// protocol, carried as base64 text: replies reach the page's `window.receiveRKVCMessage`, the
// page posts its requests as string messages, and `window.rkvcReady()` tells it when to start.
// Only pages of origins the view allows can post. The publisher lives while the caller or the
// view's message handler holds it; the view is never kept alive by it. UI thread; events of values
// changed on other threads reach the page through the UI thread's loop, in the order sent.
std::shared_ptr<RKVCLite::Publisher> ConnectWebViewToKVC(const std::shared_ptr<WebView>& webView,
                                                         ::Controller::KeyValueCoding& root);

// The script that hands one outgoing message, as base64 text, to the page.
std::string MakeReceiveMessageScript(std::string_view base64);

// Calls `window.rkvcReady()` now when the document is complete, else from its load event.
inline constexpr std::string_view kReadinessScript =
    "if(document.readyState === 'complete') {if (window.rkvcReady) {window.rkvcReady();} } else { "
    "window.addEventListener('load', () => {if (window.rkvcReady) {window.rkvcReady();}})}";

} // namespace Glass
