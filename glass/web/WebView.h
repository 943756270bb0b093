#pragma once

#include "glass/core/FlexItemView.h"
#include "glass/core/Listeners.h"
#include "glass/core/UIControl.h"
#include "platform/webview/OqWebView.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace UI {
class CanvasUICodeToken;
}

namespace Glass {

// A flex item covered by a platform web control in the native window of the canvas frame that
// hosts it. The control is made on the first Show, shown while the view is in a window and
// effectively visible, and follows the view's rectangle relative to the root view. Every page
// callback reaches the caller only while the hosting canvas's UI code token is held; outside a
// window the callbacks are dropped. UI thread only.
class WebView : public FlexItemView, public ViewHierarchyListener, public CanFocus {
public:
    struct Settings {
        // Origins besides the embedded resources whose pages may post messages.
        std::vector<std::string> allowedOrigins;
        // Empty takes the process-wide runtime.
        std::shared_ptr<XqPlatform::WebView::WebRuntime> runtime;
    };
    using JavaScriptResult = OqWebView::OqWebView::JavaScriptResult;

    WebView(MVTag tag, const Rect& frame);
    WebView(MVTag tag, const Rect& frame, Settings settings);
    ~WebView() override;

    // Outside a window the callback gets Failure before this returns.
    void RunJavaScript(const std::string& script, std::function<void(JavaScriptResult)> callback);
    void Navigate(const std::string& url);
    void SetMessageHandler(std::function<void(std::string_view)> handler);
    void SetDocumentLoadedHandler(std::function<void()> handler);
    void SetTitleChangedHandler(std::function<void(std::string_view)> handler);
    // Effective at the next creation of the control.
    void SetSpaceForwardingMode(std::int32_t mode);
    // The UI code token of the canvas hosting the view; none outside a window.
    std::shared_ptr<UI::CanvasUICodeToken> GetUICodeToken() const;

    // The names the bridge and the panes use for the message and document-loaded handlers.
    void onWebMessage(std::function<void(std::string_view)> handler)
    {
        SetMessageHandler(std::move(handler));
    }
    void onDOMContentLoaded(std::function<void()> handler) { SetDocumentLoadedHandler(std::move(handler)); }

    void ViewDidMoveToWindow() override;
    std::variant<CanFocus*, int> FocusTargetForDirection(int direction) override;

    struct Impl;

protected:
    void layoutChildren() override;

private:
    void showInFrame();
    bool moveFocusOut(OqWebView::OqWebView::MoveFocusType type);

    std::shared_ptr<Impl> m_impl;
};

} // namespace Glass
