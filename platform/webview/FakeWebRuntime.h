#pragma once

#include "platform/webview/WebRuntime.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace XqPlatform::WebView {

class FakeWebRuntime;

// A control that records what it is asked and lets a test play the page's side.
class FakeWebController : public WebController {
public:
    struct Script {
        std::string text;
        std::function<void(bool)> completed;
    };

    void SetVisible(bool visible) override { visibleLog.push_back(visible); }
    void SetBounds(const PixelRect& bounds) override { boundsLog.push_back(bounds); }
    WindowHandle GetParentWindow() const override { return parent; }
    void SetParentWindow(WindowHandle window) override { parent = window; }
    void MoveFocus(FocusReason reason) override { focusLog.push_back(reason); }
    void SetDefaultBackgroundColor(std::uint32_t argb) override { background = argb; }
    void SetRasterizationScale(double scale) override { rasterizationScale = scale; }
    void Navigate(const std::string& url) override { navigations.push_back(url); }
    void ExecuteScript(const std::string& script, std::function<void(bool)> completed) override
    {
        scripts.push_back({script, std::move(completed)});
    }
    std::string GetDocumentTitle() const override { return title; }
    void OnResourceRequested(ResourceHandler handler) override { resourceHandler = std::move(handler); }
    void OnWebMessage(MessageHandler handler) override { messageHandler = std::move(handler); }
    void OnDomContentLoaded(std::function<void()> handler) override { domHandler = std::move(handler); }
    void OnTitleChanged(std::function<void()> handler) override { titleHandler = std::move(handler); }
    void OnAcceleratorKey(AcceleratorKeyHandler handler) override { keyHandler = std::move(handler); }
    void OnMoveFocusRequested(MoveFocusHandler handler) override { moveFocusHandler = std::move(handler); }
    void OnProcessFailed(std::function<void()> handler) override { failedHandler = std::move(handler); }

    // The page's side. Each does nothing when the host installed no handler.
    void PostString(std::string source, std::string text)
    {
        PostMessage({std::move(source), true, std::move(text)});
    }
    void PostMessage(const WebMessage& message);
    void LoadDocument();
    void ChangeTitle(std::string newTitle);
    // The handled flag the host gave back; none without a handler.
    std::optional<bool> PressKey(const KeyMessage& key);
    std::optional<bool> RequestFocusOut(FocusReason reason);
    std::optional<ResourceReply> RequestResource(std::string_view uri);
    // Completes the oldest unfinished script.
    void CompleteScript(std::size_t index, bool succeeded);
    void FailProcess();

    WindowHandle parent = 0;
    std::vector<bool> visibleLog;
    std::vector<PixelRect> boundsLog;
    std::vector<FocusReason> focusLog;
    std::vector<std::string> navigations;
    std::vector<Script> scripts;
    std::optional<std::uint32_t> background;
    std::optional<double> rasterizationScale;
    std::string title;

    ResourceHandler resourceHandler;
    MessageHandler messageHandler;
    std::function<void()> domHandler;
    std::function<void()> titleHandler;
    AcceleratorKeyHandler keyHandler;
    MoveFocusHandler moveFocusHandler;
    std::function<void()> failedHandler;
};

// A runtime whose creations wait until the test completes them, over a window tree the test
// declares; key messages to windows are recorded.
class FakeWebRuntime : public WebRuntime {
public:
    struct Creation {
        ControllerSettings settings;
        WindowHandle parent = 0;
        CreationCompleted completed;
        bool done = false;
    };
    struct PostedKey {
        WindowHandle window = 0;
        KeyMessage message;
    };

    void CreateController(const ControllerSettings& settings, WindowHandle parent,
                          CreationCompleted completed) override;
    WindowHandle GetParentOf(WindowHandle window) override;
    int GetWindowDpi(WindowHandle window) override;
    void PostKeyMessage(WindowHandle window, const KeyMessage& message) override;

    // Completes creation `index` with a new control (returned) or, failing, with none.
    std::shared_ptr<FakeWebController> Complete(std::size_t index, bool succeeded = true);

    std::vector<Creation> creations;
    std::vector<PostedKey> postedKeys;
    std::map<WindowHandle, WindowHandle> parents;
    std::map<WindowHandle, int> dpi;
};

} // namespace XqPlatform::WebView
