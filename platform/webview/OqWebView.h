#pragma once

#include "platform/webview/WebRuntime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace OqWebView {

using XqPlatform::WebView::WindowHandle;

// A rectangle in logical units relative to the parent window.
struct Bounds {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// Hosts one web control inside a native window of the editor: creates it asynchronously on the
// first Show, records what is asked before it exists and applies it afterwards, serves the
// "resource://embedded/" scheme from the resource provider and carries scripts to the page and
// text messages from it. Every operation and every callback: the UI thread that made the runtime.
class OqWebView {
public:
    struct Options {
        // Bounds are multiplied by the parent window's DPI / 96; when false the page's scale is
        // pinned to 1.
        bool scaleBoundsForDpi = false;
        // Base folder of the browser profile; the host appends one sub-folder per module file.
        // Empty takes DefaultUserDataFolder().
        std::string userDataFolder;
        // Serves the embedded-resource scheme; an empty span means that the path is not there.
        // The bytes stay valid until the request's answer has been copied.
        std::function<std::span<const char>(std::string_view path)> resourceProvider;
        // How the space bar typed in the page reaches the host window (0..6); 0 also switches off
        // the DOM-content-loaded handling.
        std::int32_t spaceForwardingMode = 1;
        // Origins besides the embedded resources whose pages may post messages and be navigated to.
        std::vector<std::string> allowedOrigins;
        // The runtime; empty takes the process-wide one (SetDefaultRuntime). Without any, nothing
        // is ever created.
        std::shared_ptr<XqPlatform::WebView::WebRuntime> runtime;
    };

    enum class JavaScriptResult { Success = 0, Failure = 1 };
    enum class MoveFocusType { Next = 0, Previous = 1 };

    explicit OqWebView(Options options);
    ~OqWebView();
    OqWebView(const OqWebView&) = delete;
    OqWebView& operator=(const OqWebView&) = delete;

    // With a window: shows the control there, creating it when it does not exist yet (every Show
    // retries a failed creation). Without one: Hide.
    void Show(std::optional<WindowHandle> window);
    void Hide();
    void Navigate(const std::string& url);
    void SetBounds(const Bounds& bounds);
    void MoveFocus(MoveFocusType type);
    // `callback` gets the outcome later, or Failure at once when the control does not exist
    // (the script is dropped, not queued).
    void RunJavaScript(const std::string& script, std::function<void(JavaScriptResult)> callback);
    void SetMessageHandler(std::function<void(std::string_view)> handler);
    void SetDocumentLoadedHandler(std::function<void()> handler);
    void SetTitleChangedHandler(std::function<void(std::string_view)> handler);
    void SetMoveFocusHandler(std::function<bool(MoveFocusType)> handler);
    // Effective at the next creation.
    void SetSpaceForwardingMode(std::int32_t mode);
    bool IsCreated() const;

    // The developer extras of controls created afterwards; returns the previous state. Any thread.
    static bool EnableDevTools(bool enabled);
    // The runtime of hosts whose options name none; returns the previous one. UI thread.
    static std::shared_ptr<XqPlatform::WebView::WebRuntime>
    SetDefaultRuntime(std::shared_ptr<XqPlatform::WebView::WebRuntime> runtime);

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

// The reserved page message that asks for the space bar to reach the host window.
inline constexpr std::string_view kForwardSpaceMessage = "oqwebview-fwd-spacebar";
inline constexpr std::string_view kPostMessageProbe = "window?.chrome?.webview?.postMessage";

// The page's keydown listener that posts the reserved message for a space typed outside editable
// elements, built around the probe expression.
std::string MakeSpaceForwardingScript(std::string_view probe = kPostMessageProbe);

struct SpaceForwarding {
    int parentLevels = 0;
    bool keyUp = true;
};
SpaceForwarding SpaceForwardingForMode(std::int32_t mode);

// "Korvane/WebKit" below the user's XDG data folder; empty when that is unknown. Any thread.
std::string DefaultUserDataFolder();

// The file of the module that holds this code; worked out once per process. Any thread.
const std::string& ModuleFileName();
// zlib's CRC-32 of the text's bytes in lower-case hexadecimal without leading zeros.
std::string ModulePathKey(std::string_view text);

float WindowScaleFactor(int dpi, bool scaleForDpi);
// The whole part of that scale, at least 1: what a control made in such a window draws at.
int ControlDeviceScale(int dpi, bool scaleForDpi);
// Rounds half away from zero; right and bottom are exclusive.
XqPlatform::WebView::PixelRect ToPixelBounds(float scale, const Bounds& bounds);

struct ResourceUrl {
    std::string host;
    std::string path;
};
// Host and path (escapes decoded, the path's first character removed) of an absolute URL; query
// and fragment are dropped. None when the text is not a URL with an authority or an escape is
// malformed.
std::optional<ResourceUrl> ParseResourceUrl(std::string_view url);
// Whether a decoded resource path stays inside the archive: no "..", no leading '/', no
// backslash, no NUL.
bool IsSafeResourcePath(std::string_view path);
std::string ContentTypeForPath(std::string_view path);
// The system's type for an extension, from the shared MIME table (/etc/mime.types) without regard
// to letter case; "application/octet-stream" when it has none.
std::string RegistryContentType(std::string_view extension);

// Answers one request of the page for a "resource:" address from the provider (null: the host is
// gone). Any thread that may call the provider.
XqPlatform::WebView::ResourceReply
AnswerResourceRequest(std::string_view uri,
                      const std::function<std::span<const char>(std::string_view)>* provider);

} // namespace OqWebView
