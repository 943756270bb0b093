/*
 * Drives one embedded web control whose controller is created asynchronously. Bounds, URL,
 * handlers and a hide request are recorded in a shared Impl, so they can arrive before the
 * controller does. Show starts the creation, ControllerCompleted connects the events and applies
 * what was recorded, and ProcessFailed returns to the uncreated state, from which the next Show
 * starts again. Events reach Impl through weak pointers, so one that arrives after the view is
 * gone does nothing to it. The free functions at the end compute scales, folders and the
 * forwarding script, and answer the page's resource requests from the owner's provider.
 */
#include "platform/webview/OqWebView.h"

#include "platform/module/ModulePath.h"
#include "platform/shell/KnownFolders.h"
#include "platform/webview/PagePolicy.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace OqWebView {

namespace WV = XqPlatform::WebView;

namespace {

// Shared by all views of the process and read once per creation, so a change reaches controls
// created afterwards.
std::atomic<bool> g_devTools{false};
// Made on the heap and never destroyed: the display's services that editors end from an exit
// handler put back the runtime they replaced.
std::shared_ptr<WV::WebRuntime>& g_defaultRuntime = *new std::shared_ptr<WV::WebRuntime>;

constexpr std::string_view kEmbeddedPrefix = "resource://embedded/";
constexpr std::string_view kOctetStream = "application/octet-stream";

// Virtual keys of Shift, Control, Alt and the two Windows keys.
bool IsModifierKey(std::uint32_t virtualKey)
{
    return virtualKey == 16 || virtualKey == 17 || virtualKey == 18 || virtualKey == 91 || virtualKey == 92;
}

// The cast cuts towards zero, so half is added away from zero first: 2.5 gives 3 and -2.5 gives
// -3. The result has to fit in 32 bits.
std::int32_t RoundHalfAway(float value)
{
    return static_cast<std::int32_t>(value < 0 ? value - 0.5f : value + 0.5f);
}

// Decodes in a single pass: "a%20b" gives "a b", and "%252e" gives "%2e", not a dot. A plus sign
// stays a plus sign. One broken escape, such as "%4" at the end or "%zz", refuses the whole text.
std::optional<std::string> PercentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        unsigned value = 0;
        const char* digits = text.data() + i + 1;
        // Both digits must lie inside the text before they are parsed. from_chars also stops early
        // on something like "4g", which is why the end position is compared as well as the error.
        const auto [end, error] = i + 2 < text.size()
                                      ? std::from_chars(digits, digits + 2, value, 16)
                                      : std::from_chars_result{digits, std::errc::invalid_argument};
        // Exactly two hexadecimal digits.
        if (error != std::errc() || end != digits + 2)
            return std::nullopt;
        out.push_back(static_cast<char>(value));
        // Skips the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    return out;
}

// The lower-case extension to type table of the shared MIME database, read once.
const std::unordered_map<std::string, std::string>& SharedMimeTable()
{
    // When the file cannot be opened the table stays empty, and lookups fall back to the
    // octet-stream type.
    static const std::unordered_map<std::string, std::string> table = [] {
        std::unordered_map<std::string, std::string> map;
        std::ifstream in("/etc/mime.types");
        std::string line;
        while (std::getline(in, line)) {
            if (const std::size_t hash = line.find('#'); hash != std::string::npos)
                line.resize(hash);
            std::istringstream words(line);
            std::string type, extension;
            // Blank lines and lines that held just a comment have no first word.
            if (!(words >> type))
                continue;
            while (words >> extension) {
                for (char& c : extension)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // The key carries the dot because callers look up extensions with it: "image/jpeg
                // jpeg jpg" fills ".jpeg" and ".jpg". When an extension is listed twice, the later
                // line wins.
                map["." + extension] = type;
            }
        }
        return map;
    }();
    return table;
}

} // namespace

// Owned through a shared pointer so that callbacks can hold weak ones and lock them for the length
// of a call. Outside the two methods that change them, created is true exactly when controller is
// set.
struct OqWebView::Impl : std::enable_shared_from_this<Impl> {
    std::string userDataFolder;
    std::function<std::span<const char>(std::string_view)> resourceProvider;
    std::shared_ptr<WV::WebRuntime> runtime;
    std::vector<std::string> allowedOrigins;
    std::shared_ptr<WV::WebController> controller;
    bool created = false;
    // In the owner's units, before scaling. Unset until SetBounds is called, and the controller's
    // bounds are left alone until then.
    std::optional<Bounds> bounds;
    // The last URL asked for. It is kept after navigating, so a control created again after a
    // failure loads it once more.
    std::optional<std::string> pendingUrl;
    std::optional<std::function<void(std::string_view)>> messageHandler;
    std::optional<std::function<void()>> documentLoadedHandler;
    std::function<void(std::string_view)> titleChangedHandler;
    std::function<bool(MoveFocusType)> moveFocusHandler;
    std::function<void(WindowHandle)> spaceForwarder;
    // Read during creation: StartCreation picks the target window by it, and ControllerCompleted
    // tests it for 0.
    std::int32_t spaceForwardingMode = 1;
    bool scaleBoundsForDpi = false;
    // A Hide that came while there was no controller. The next controller to arrive uses it up,
    // and Show withdraws it.
    bool hideRequested = false;

    void StartCreation(WindowHandle window);
    void ControllerCompleted(std::shared_ptr<WV::WebController> made, WindowHandle window);
    void ApplyBounds();
    void MessageReceived(const WV::WebMessage& message, WindowHandle window);
    void DomContentLoaded();
    void ProcessFailed(const WV::WebController* failed);
};

// Prepares the space forwarder and asks the runtime for a controller. Calls made before the first
// answer each start another creation; ControllerCompleted sorts out the answers.
void OqWebView::Impl::StartCreation(WindowHandle window)
{
    const SpaceForwarding forwarding = SpaceForwardingForMode(spaceForwardingMode);
    // The forwarder is stored in Impl itself, so a shared pointer captured there would keep Impl
    // alive for good.
    std::weak_ptr<Impl> weak = weak_from_this();
    spaceForwarder = [weak, forwarding](WindowHandle w) {
        const std::shared_ptr<Impl> self = weak.lock();
        if (!self || !self->runtime)
            return;
        // Climbs the window tree by the levels of the mode, for example two parents up for mode 3,
        // and stops early when a window has no parent.
        for (int level = 0; level < forwarding.parentLevels && w; ++level)
            w = self->runtime->GetParentOf(w);
        self->runtime->PostKeyMessage(w, {WV::KeyMessage::Kind::KeyDown, 32, 0, 0});
        if (forwarding.keyUp)
            self->runtime->PostKeyMessage(w, {WV::KeyMessage::Kind::KeyUp, 32, 0, 0});
    };
    if (!runtime)
        return;
    WV::ControllerSettings settings;
    std::string folder = userDataFolder;
    // An empty folder gets no slash, which would otherwise turn the path into one below the root.
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    // Each module path gets its own subfolder: with "/data" and the key "1a2b" the result is
    // "/data/1a2b".
    settings.userDataFolder = folder + ModulePathKey(ModuleFileName());
    settings.schemeName = "resource";
    settings.devTools = g_devTools.load();
    settings.allowedOrigins = allowedOrigins;
    settings.deviceScale = ControlDeviceScale(runtime->GetWindowDpi(window), scaleBoundsForDpi);
    runtime->CreateController(settings, window, [weak, window](std::shared_ptr<WV::WebController> made) {
        if (const std::shared_ptr<Impl> self = weak.lock())
            self->ControllerCompleted(std::move(made), window);
    });
}

// Takes over the first controller and brings it to the recorded state. The events are connected
// before the control is shown and navigated, so that those of the first page find their handlers.
// It serves a creation after a process failure in the same way.
void OqWebView::Impl::ControllerCompleted(std::shared_ptr<WV::WebController> made, WindowHandle window)
{
    // The first controller to arrive stays; later ones are let go.
    if (created || !made)
        return;
    made->SetDefaultBackgroundColor(0);
    controller = std::move(made);
    created = true;
    std::weak_ptr<Impl> weak = weak_from_this();
    // Serves as an identity to compare with later and is not dereferenced.
    const WV::WebController* raw = controller.get();

    // The local shared pointer keeps the provider alive while the request is answered. Once Impl
    // is gone the reply is Ok with no response.
    controller->OnResourceRequested([weak](std::string_view uri) -> WV::ResourceReply {
        const std::shared_ptr<Impl> self = weak.lock();
        if (!self)
            return {WV::HandlerStatus::Ok, std::nullopt};
        return AnswerResourceRequest(uri, &self->resourceProvider);
    });
    controller->OnWebMessage([weak, window](const WV::WebMessage& message) {
        if (const std::shared_ptr<Impl> self = weak.lock())
            self->MessageReceived(message, window);
    });
    // Matches WindowScaleFactor and ControlDeviceScale, which both give 1 when scaling is off.
    if (!scaleBoundsForDpi)
        controller->SetRasterizationScale(1.0);
    // Presses of the modifier keys are posted to the window and answered with true. Their releases
    // and all other keys are answered with false and are not posted.
    controller->OnAcceleratorKey([weak, window](const WV::KeyMessage& key) {
        using Kind = WV::KeyMessage::Kind;
        if (!IsModifierKey(key.virtualKey) || (key.kind != Kind::KeyDown && key.kind != Kind::SystemKeyDown))
            return false;
        if (const std::shared_ptr<Impl> self = weak.lock(); self && self->runtime)
            self->runtime->PostKeyMessage(window, key);
        return true;
    });
    // A programmatic request is no move through the tab order, so the owner is not asked.
    // Otherwise the owner's answer is passed back, or false when there is no handler.
    controller->OnMoveFocusRequested([weak](WV::FocusReason reason) {
        const std::shared_ptr<Impl> self = weak.lock();
        if (!self || !self->moveFocusHandler || reason == WV::FocusReason::Programmatic)
            return false;
        return self->moveFocusHandler(reason == WV::FocusReason::Next ? MoveFocusType::Next
                                                                      : MoveFocusType::Previous);
    });
    // Decided once per controller. With mode 0 nothing is connected, so DomContentLoaded does not
    // run for it.
    if (spaceForwardingMode != 0) {
        controller->OnDomContentLoaded([weak] {
            if (const std::shared_ptr<Impl> self = weak.lock())
                self->DomContentLoaded();
        });
    }
    controller->OnTitleChanged([weak] {
        const std::shared_ptr<Impl> self = weak.lock();
        if (!self || !self->titleChangedHandler || !self->controller)
            return;
        // The event carries no title, so it is read here; the local string keeps the view handed
        // to the handler valid during the call.
        const std::string title = self->controller->GetDocumentTitle();
        self->titleChangedHandler(title);
    });
    controller->OnProcessFailed([weak, raw] {
        if (const std::shared_ptr<Impl> self = weak.lock())
            self->ProcessFailed(raw);
    });

    if (hideRequested) {
        controller->SetVisible(false);
        hideRequested = false;
    } else {
        controller->SetVisible(true);
    }
    // Bounds come before the navigation, so the page starts loading at its recorded size.
    ApplyBounds();
    if (pendingUrl)
        controller->Navigate(*pendingUrl);
}

// Needs both a controller and recorded bounds, whichever comes last; SetBounds, Show and
// ControllerCompleted all call it for that reason. The DPI is that of the current parent window,
// and without a runtime it counts as 0, which means a scale of 1.
void OqWebView::Impl::ApplyBounds()
{
    if (!created || !bounds)
        return;
    const int dpi = runtime ? runtime->GetWindowDpi(controller->GetParentWindow()) : 0;
    controller->SetBounds(ToPixelBounds(WindowScaleFactor(dpi, scaleBoundsForDpi), *bounds));
}

void OqWebView::Impl::MessageReceived(const WV::WebMessage& message, WindowHandle window)
{
    // Without a handler nothing is read, the reserved message included. Only the top frame of an
    // allowed document speaks for the page.
    if (!messageHandler || !message.text || !message.topFrame ||
        !WV::IsOriginAllowed(message.source, allowedOrigins))
        return;
    // Reserved for the script of MakeSpaceForwardingScript and used up here, so the owner's
    // handler does not see it. The constant has to equal the text that script posts.
    if (*message.text == kForwardSpaceMessage) {
        if (spaceForwarder)
            spaceForwarder(window);
        return;
    }
    // The handler may replace itself while it runs.
    const auto handler = *messageHandler;
    handler(*message.text);
}

// Runs for each loaded document, because a listener added to one window object does not carry over
// to the next page. The script is handed over before the owner's handler is called, and its
// outcome is ignored.
void OqWebView::Impl::DomContentLoaded()
{
    if (!controller)
        return;
    controller->ExecuteScript(MakeSpaceForwardingScript(), [](bool) {});
    if (documentLoadedHandler) {
        const auto handler = *documentLoadedHandler;
        handler();
    }
}

// A late report from a controller that has since been replaced must not take down its successor,
// hence the comparison.
void OqWebView::Impl::ProcessFailed(const WV::WebController* failed)
{
    if (controller.get() != failed)
        return;
    // The next Show creates the control again and applies what is recorded.
    controller.reset();
    // From here on Navigate and SetBounds just record again, and RunJavaScript reports failure.
    created = false;
}

OqWebView::OqWebView(Options options) : m_impl(std::make_shared<Impl>())
{
    m_impl->userDataFolder =
        options.userDataFolder.empty() ? DefaultUserDataFolder() : std::move(options.userDataFolder);
    m_impl->resourceProvider = std::move(options.resourceProvider);
    // Taken once, so replacing the default runtime later does not affect this view. It can be
    // null, in which case StartCreation asks for no controller.
    m_impl->runtime = options.runtime ? std::move(options.runtime) : g_defaultRuntime;
    m_impl->allowedOrigins = std::move(options.allowedOrigins);
    m_impl->spaceForwardingMode = options.spaceForwardingMode;
    m_impl->scaleBoundsForDpi = options.scaleBoundsForDpi;
}

// Releases Impl. A callback that is running holds it until it returns; later ones find their weak
// pointer expired.
OqWebView::~OqWebView() = default;

// No window, or a zero handle, means hide. An existing controller is moved to the new parent
// rather than created again, so its page stays loaded.
void OqWebView::Show(std::optional<WindowHandle> window)
{
    if (!window || !*window) {
        Hide();
        return;
    }
    // Must be cleared before the creation starts, or an earlier Hide would leave the arriving
    // control hidden.
    m_impl->hideRequested = false;
    if (m_impl->created) {
        m_impl->controller->SetParentWindow(*window);
        m_impl->controller->SetVisible(true);
        // Bounds in the new parent follow its DPI.
        m_impl->ApplyBounds();
    } else {
        m_impl->StartCreation(*window);
    }
}

void OqWebView::Hide()
{
    if (m_impl->created)
        m_impl->controller->SetVisible(false);
    else
        m_impl->hideRequested = true;
}

void OqWebView::Navigate(const std::string& url)
{
    // Recorded even when the controller exists, since a control created again after a failure
    // needs it. A newer URL replaces an older one that was still waiting.
    m_impl->pendingUrl = url;
    if (m_impl->created)
        m_impl->controller->Navigate(url);
}

void OqWebView::SetBounds(const Bounds& bounds)
{
    m_impl->bounds = bounds;
    m_impl->ApplyBounds();
}

// Not recorded: without a controller the request is dropped.
void OqWebView::MoveFocus(MoveFocusType type)
{
    if (m_impl->controller)
        m_impl->controller->MoveFocus(type == MoveFocusType::Next ? WV::FocusReason::Next
                                                                  : WV::FocusReason::Previous);
}

// Scripts are not queued. Without a controller the callback runs with Failure before this method
// returns; otherwise it runs when the controller reports. It is told of success or failure, not of
// the script's value.
void OqWebView::RunJavaScript(const std::string& script, std::function<void(JavaScriptResult)> callback)
{
    if (!m_impl->created) {
        callback(JavaScriptResult::Failure);
        return;
    }
    m_impl->controller->ExecuteScript(script, [callback = std::move(callback)](bool succeeded) {
        callback(succeeded ? JavaScriptResult::Success : JavaScriptResult::Failure);
    });
}

void OqWebView::SetMessageHandler(std::function<void(std::string_view)> handler)
{
    m_impl->messageHandler = std::move(handler);
}

void OqWebView::SetDocumentLoadedHandler(std::function<void()> handler)
{
    m_impl->documentLoadedHandler = std::move(handler);
}

void OqWebView::SetTitleChangedHandler(std::function<void(std::string_view)> handler)
{
    m_impl->titleChangedHandler = std::move(handler);
}

void OqWebView::SetMoveFocusHandler(std::function<bool(MoveFocusType)> handler)
{
    m_impl->moveFocusHandler = std::move(handler);
}

// Takes effect with the next creation; an existing control keeps the forwarding it was created
// with.
void OqWebView::SetSpaceForwardingMode(std::int32_t mode)
{
    m_impl->spaceForwardingMode = mode;
}

bool OqWebView::IsCreated() const
{
    return m_impl->created;
}

// Returns the earlier setting, so a caller can restore it.
bool OqWebView::EnableDevTools(bool enabled)
{
    return g_devTools.exchange(enabled);
}

// Returns the runtime that was the default until now, so a caller can put it back. Existing views
// keep the one they took when constructed.
std::shared_ptr<WV::WebRuntime> OqWebView::SetDefaultRuntime(std::shared_ptr<WV::WebRuntime> runtime)
{
    std::swap(runtime, g_defaultRuntime);
    return runtime;
}

// The probe is a JavaScript expression for the posting function and is inserted twice, first as a
// condition and then as the call. With the probe "f" the script ends in
// "&&f&&(e.preventDefault(),e.stopPropagation(),f(...))", so a page where f is missing keeps its
// space key. Typing in an editable element and presses with a modifier held are left to the page.
// The listener is a capturing one on the window, which puts it ahead of handlers on the elements
// below.
std::string MakeSpaceForwardingScript(std::string_view probe)
{
    constexpr std::string_view piece1 =
        R"js(window.addEventListener('keydown',e=>{const t=e.target,d=!!(t&&(t.closest?.('input,textarea,[contenteditable=""],[contenteditable="true"],[contenteditable="plaintext-only"]')||t.isContentEditable));'Space'===e.code&&!d&&!['Alt','AltGraph','Control','Fn','Meta','OS','Shift'].map(t=>e.getModifierState(t)).reduce((e,t)=>e||t)&&)js";
    constexpr std::string_view piece2 = "&&(e.preventDefault(),e.stopPropagation(),";
    constexpr std::string_view piece3 = "('oqwebview-fwd-spacebar'))},{capture:!0});";
    std::string script;
    script.reserve(piece1.size() + piece2.size() + piece3.size() + 2 * probe.size());
    script.append(piece1).append(probe).append(piece2).append(probe).append(piece3);
    return script;
}

// The pair is the number of parents to climb and whether a key release follows the press. Mode 2
// sends just the press to the direct parent; modes 0, 1 and unknown ones send both to the window
// itself.
SpaceForwarding SpaceForwardingForMode(std::int32_t mode)
{
    switch (mode) {
    case 2:
        return {1, false};
    case 3:
        return {2, true};
    case 4:
        return {2, false};
    case 5:
        return {3, true};
    case 6:
        return {5, true};
    default:
        return {0, true};
    }
}

// Empty when there is no data home folder; the module key then stands alone as the path.
std::string DefaultUserDataFolder()
{
    const std::optional<std::string> data = XqPlatform::DataHomeFolder();
    return data ? *data + "/Korvane/WebKit" : std::string();
}

const std::string& ModuleFileName()
{
    // Its address lies in the module this code is linked into, so the path found is that module's,
    // even when another program has loaded it.
    static int marker;
    static const std::string path = [] {
        std::string found = XqPlatform::ModulePathOfAddress(&marker);
        // The cut path feeds ModulePathKey, so another limit would give modules with longer paths
        // a different data folder.
        if (found.size() > 512)
            found.resize(512);
        return found;
    }();
    return path;
}

// CRC-32 in lower-case hexadecimal without leading zeros: "123456789" gives "cbf43926" and an
// empty text gives "0". The result names a folder on disk, so changing the form would separate
// users from their existing data.
std::string ModulePathKey(std::string_view text)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB a call.
    for (std::size_t done = 0; done < text.size();) {
        // Parts of 1 GiB fit zlib's length type, and passing the running value back in gives the
        // same sum as one single call.
        const std::size_t part = std::min<std::size_t>(text.size() - done, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data() + done), static_cast<uInt>(part));
        done += part;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%lx", static_cast<unsigned long>(crc));
    return buffer;
}

// A DPI of 0 counts as unknown and gives 1. With scaling on, 144 gives 1.5.
float WindowScaleFactor(int dpi, bool scaleForDpi)
{
    return scaleForDpi && dpi != 0 ? static_cast<float>(dpi) / 96.0f : 1.0f;
}

// Whole steps, rounded down: 144 gives 1 and 192 gives 2. The lower limit covers DPIs below 96,
// and 0, where the division gives 0.
int ControlDeviceScale(int dpi, bool scaleForDpi)
{
    return scaleForDpi ? std::max(1, dpi / 96) : 1;
}

WV::PixelRect ToPixelBounds(float scale, const Bounds& bounds)
{
    WV::PixelRect rect;
    rect.left = RoundHalfAway(bounds.x * scale);
    rect.top = RoundHalfAway(bounds.y * scale);
    // The size is rounded apart from the position, so moving a control does not change its size in
    // pixels. At scale 1.5, x 1 and width 3 give left 2 and right 2 + 5 = 7, while rounding the
    // far edge itself would give 6.
    rect.right = rect.left + RoundHalfAway(bounds.width * scale);
    rect.bottom = rect.top + RoundHalfAway(bounds.height * scale);
    return rect;
}

std::optional<ResourceUrl> ParseResourceUrl(std::string_view url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || url.substr(colon + 1, 2) != "//")
        return std::nullopt;
    // A scheme starts with a letter; digits, plus, minus and dot may follow.
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!(std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'))))
            return std::nullopt;
    }
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    // Query and fragment are cut, and host and path split, before decoding. An escaped "%3F" or
    // "%2F" therefore stays a character of its part and does not move a boundary.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    std::optional<std::string> host = PercentDecode(authority);
    std::optional<std::string> decodedPath = PercentDecode(path);
    if (!host || !decodedPath)
        return std::nullopt;
    // A path that is not empty starts with the slash it was split at. One slash goes; a second one
    // stays and makes IsSafeResourcePath refuse the path.
    if (!decodedPath->empty())
        decodedPath->erase(0, 1);
    return ResourceUrl{std::move(*host), std::move(*decodedPath)};
}

// Expects the decoded path, as escaped dots or slashes would pass unnoticed. Two dots in a row are
// refused anywhere, so a name like "a..b" fails too. An empty path passes.
bool IsSafeResourcePath(std::string_view path)
{
    return path.find("..") == std::string_view::npos && (path.empty() || path.front() != '/') &&
           path.find('\\') == std::string_view::npos && path.find('\0') == std::string_view::npos;
}

std::string ContentTypeForPath(std::string_view path)
{
    // Matched by exact case. ".HTML" misses here and goes on to RegistryContentType, which looks
    // up the lower-case form in the system's table.
    static const std::unordered_map<std::string_view, std::string_view> table = {
        {".html", "text/html"},  {".js", "text/javascript"},    {".mjs", "text/javascript"},
        {".css", "text/css"},    {".svg", "image/svg+xml"},     {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"}, {".json", "application/json"}, {".gif", "image/gif"},
        {".png", "image/png"},   {".wasm", "application/wasm"}, {".webm", "video/webm"},
        {".webp", "image/webp"}, {".woff", "font/woff"},        {".woff2", "font/woff2"},
    };
    std::string_view extension;
    if (const std::size_t dot = path.rfind('.'); dot != std::string_view::npos) {
        // The last dot counts: "app.min.js" gives ".js". A path without a dot leaves the extension
        // empty, which ends as octet-stream.
        extension = path.substr(dot);
        if (extension.find_first_of("\\ ") != std::string_view::npos)
            extension = {};
    }
    if (const auto hit = table.find(extension); hit != table.end())
        return std::string(hit->second);
    return RegistryContentType(extension);
}

// Lower-cases the extension first, since the table's keys are stored that way. An empty or unknown
// extension gives octet-stream.
std::string RegistryContentType(std::string_view extension)
{
    if (extension.empty())
        return std::string(kOctetStream);
    std::string key(extension);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto& table = SharedMimeTable();
    const auto hit = table.find(key);
    return hit != table.end() ? hit->second : std::string(kOctetStream);
}

// Turns a request into a reply by the first check that fails: no provider pointer gives Ok without
// a response, a URL outside the embedded prefix or with a refused path gives InvalidArgument, and
// a resource without bytes gives Unexpected.
WV::ResourceReply
AnswerResourceRequest(std::string_view uri,
                      const std::function<std::span<const char>(std::string_view)>* provider)
{
    if (!provider)
        return {WV::HandlerStatus::Ok, std::nullopt};
    // Compared byte by byte on the raw URL, so a scheme or host written in capitals is refused.
    if (uri.size() < kEmbeddedPrefix.size() || uri.substr(0, kEmbeddedPrefix.size()) != kEmbeddedPrefix)
        return {WV::HandlerStatus::InvalidArgument, std::nullopt};
    const std::optional<ResourceUrl> parsed = ParseResourceUrl(uri);
    // A decoded "../" would leave the archive or an override folder beside it.
    if (!parsed || parsed->host != "embedded" || !IsSafeResourcePath(parsed->path))
        return {WV::HandlerStatus::InvalidArgument, std::nullopt};
    // The provider gets the decoded path without a leading slash. A pointer to an empty function
    // yields no bytes, the same as a resource that was not found or has no content.
    const std::span<const char> bytes = *provider ? (*provider)(parsed->path) : std::span<const char>();
    if (bytes.empty())
        return {WV::HandlerStatus::Unexpected, std::nullopt};
    WV::ResourceResponse response;
    response.status = 200;
    response.reason = "OK";
    response.headers = "Content-Type: " + ContentTypeForPath(parsed->path);
    response.body = bytes;
    return {WV::HandlerStatus::Ok, std::move(response)};
}

} // namespace OqWebView
