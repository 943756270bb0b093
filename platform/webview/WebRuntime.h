#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The web runtime behind the web view host: one control per creation, made asynchronously as a
// child of a native window, and the few window services the host needs around it. Everything runs
// on the UI thread that made the runtime; completions and events arrive later on that thread,
// never from inside the call that caused them.
namespace XqPlatform::WebView {

// An X window id; 0 is no window.
using WindowHandle = std::uint32_t;

// Pixels in the parent window; right and bottom are exclusive.
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const PixelRect&) const = default;
};

enum class FocusReason { Programmatic, Next, Previous };

// A key message for one of the editor's windows.
struct KeyMessage {
    enum class Kind { KeyDown = 0, KeyUp = 1, SystemKeyDown = 2, SystemKeyUp = 3 };
    Kind kind = Kind::KeyDown;
    std::uint32_t virtualKey = 0;
    // The key's native code and modifier state; a code of 0 is looked up from the virtual key.
    std::uint32_t nativeKeycode = 0;
    std::uint32_t modifierState = 0;
    bool operator==(const KeyMessage&) const = default;
};

// A message the page posted: its document's address and the text, none when it was not a string.
struct WebMessage {
    std::string source;
    bool topFrame = true;
    std::optional<std::string> text;
};

enum class HandlerStatus { Ok, InvalidArgument, Unexpected };

// An answer to a resource request. The body's bytes need to stay valid only until the handler
// that made the answer has returned: the runtime copies them then.
struct ResourceResponse {
    int status = 200;
    std::string reason;
    // One "Name: value" header per line, lines separated by "\r\n".
    std::string headers;
    std::span<const char> body;
};

struct ResourceReply {
    HandlerStatus status = HandlerStatus::InvalidArgument;
    std::optional<ResourceResponse> response;
};

// What a creation sets up before the control exists.
struct ControllerSettings {
    std::string userDataFolder;
    // The page-visible scheme whose requests reach the resource handler (secure, with an
    // authority), and the developer extras.
    std::string schemeName;
    bool devTools = false;
    // Document addresses whose navigations the control allows besides the scheme's and the ones
    // asked for with Navigate.
    std::vector<std::string> allowedOrigins;
    // Device pixels per page pixel, for the control's whole life (a page at 2 lays out in half
    // the pixels of its bounds and draws at their full resolution).
    int deviceScale = 1;
};

// One created control. Event handlers are installed once, by the host, right after creation.
class WebController {
public:
    virtual ~WebController() = default;

    virtual void SetVisible(bool visible) = 0;
    virtual void SetBounds(const PixelRect& bounds) = 0;
    virtual WindowHandle GetParentWindow() const = 0;
    virtual void SetParentWindow(WindowHandle window) = 0;
    virtual void MoveFocus(FocusReason reason) = 0;
    virtual void SetDefaultBackgroundColor(std::uint32_t argb) = 0;
    // Pins the page's scale (no following of monitor scale changes).
    virtual void SetRasterizationScale(double scale) = 0;
    virtual void Navigate(const std::string& url) = 0;
    // `completed` gets true when the script ran without throwing.
    virtual void ExecuteScript(const std::string& script, std::function<void(bool succeeded)> completed) = 0;
    virtual std::string GetDocumentTitle() const = 0;

    using ResourceHandler = std::function<ResourceReply(std::string_view uri)>;
    using MessageHandler = std::function<void(const WebMessage& message)>;
    using AcceleratorKeyHandler = std::function<bool(const KeyMessage& key)>; // true: handled
    using MoveFocusHandler = std::function<bool(FocusReason reason)>;         // true: handled
    virtual void OnResourceRequested(ResourceHandler handler) = 0;
    virtual void OnWebMessage(MessageHandler handler) = 0;
    virtual void OnDomContentLoaded(std::function<void()> handler) = 0;
    virtual void OnTitleChanged(std::function<void()> handler) = 0;
    virtual void OnAcceleratorKey(AcceleratorKeyHandler handler) = 0;
    virtual void OnMoveFocusRequested(MoveFocusHandler handler) = 0;
    // The control's process has gone: the control shows nothing and answers nothing from now on.
    virtual void OnProcessFailed(std::function<void()> handler) = 0;
};

class WebRuntime {
public:
    virtual ~WebRuntime() = default;

    // `completed` gets the control, or nothing when the creation failed.
    using CreationCompleted = std::function<void(std::shared_ptr<WebController> controller)>;
    virtual void CreateController(const ControllerSettings& settings, WindowHandle parent,
                                  CreationCompleted completed) = 0;
    // The parent of a window; 0 for none (or the root).
    virtual WindowHandle GetParentOf(WindowHandle window) = 0;
    // Dots per inch of the window's screen; 0 when unknown.
    virtual int GetWindowDpi(WindowHandle window) = 0;
    // Hands a key message to a window as if it had been typed there.
    virtual void PostKeyMessage(WindowHandle window, const KeyMessage& message) = 0;
};

} // namespace XqPlatform::WebView
