/*
 * Places a web view host inside a canvas view and keeps the two in step. Entering or leaving a
 * window and changes of visibility show or hide the host, layout sets its bounds, and keyboard
 * focus passes between page and canvas in both directions. ViewDidMoveToWindow stores the canvas's
 * code token in an atomic attachment. Page events load that attachment when they arrive and run
 * their handler only if the token lets them in, so without a window they are dropped.
 */
#include "glass/web/WebView.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/CanFocus.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/DpiScaling.h"
#include "canvas/core/EffectiveVisibilityWatcher.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "controller/CanvasUICodeToken.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace Glass {

using Host = OqWebView::OqWebView;

// The token of the hosting canvas while the view is in a window; a canvas without one gives an
// attachment whose entries lock nothing.
struct WebViewAttachment {
    std::shared_ptr<UI::CanvasUICodeToken> token;
};

// Held by shared_ptr so that callbacks given to the host can keep a weak reference and notice when
// the view has gone.
struct WebView::Impl {
    std::shared_ptr<Host> host;
    // Replaced as a whole, never changed in place, so a reader's copy stays valid even if the view
    // leaves its window meanwhile. Null means no window; an attachment with a null token means a
    // window whose canvas has none.
    std::atomic<std::shared_ptr<const WebViewAttachment>> codeToken;
    std::optional<UI::EffectiveVisibilityWatcher> visibilityWatcher;
    // The number is never read. Only the object's lifetime counts: signals get it as a weak_ptr,
    // and replacing it expires the connections made with the old one.
    std::shared_ptr<void> visibilityTrackable = std::make_shared<int>(0);
    std::shared_ptr<void> positionTrackable = std::make_shared<int>(0);

    // The order matters: the trackables go first, so that no signal still counts as connected
    // while the watcher, the token and at last the host are taken down.
    ~Impl()
    {
        positionTrackable.reset();
        visibilityTrackable.reset();
        visibilityWatcher.reset();
        codeToken.store(nullptr);
        host.reset();
    }

    // Runs `function` under the token current when it is called; dropped without a window or
    // when the token turns the caller away.
    template <class... A>
    static std::function<void(A...)> wrapCallbackWithTokenCheck(const std::shared_ptr<Impl>& impl,
                                                                std::function<void(A...)> function)
    {
        // An empty handler stays empty. Wrapped, it would look callable to the host and throw when
        // called.
        if (!function)
            return {};
        // The host belongs to Impl, so a strong reference in its callback would make the two keep
        // each other alive.
        return [weak = std::weak_ptr<Impl>(impl), function = std::move(function)](A... args) {
            const std::shared_ptr<Impl> self = weak.lock();
            if (!self)
                return;
            // Looked up at each call and not when the handler is set, so a handler set before the
            // view has a window works later and follows the view to another canvas.
            const std::shared_ptr<const WebViewAttachment> attachment = self->codeToken.load();
            if (!attachment)
                return;
            // Stays in scope until `function` returns, so the handler runs entirely under the
            // token.
            std::optional<UI::CanvasUICodeTokenSentry> entered =
                UI::CanvasUICodeTokenSentry::TryEnter(attachment->token);
            if (!entered)
                return;
            function(args...);
        };
    }
};

namespace {

// The module's own archive is registered once per process, before the first request.
std::span<const char> FindEmbeddedResource(std::string_view path)
{
    static std::once_flag loaded;
    // Threads that ask at the same time wait here until loading is done, so no lookup runs ahead
    // of it.
    std::call_once(loaded, [] {
        Util::ResourceManager& manager = Util::ResourceManager::Instance();
        if (!manager.IsLoaded())
            manager.LoadModuleResources("XqResEmbed");
    });
    const std::span<const std::byte> bytes =
        Util::ResourceManager::Instance().Find(XqCore::Private::String(std::string(path)));
    // A null pointer, not a zero length, marks a resource that was not found.
    if (!bytes.data())
        return {};
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

UI::Frame* FrameOf(const View& view)
{
    UI::Window* backing = view.GetBackingView();
    return backing ? backing->GetFrame() : nullptr;
}

// Gives nullopt when the view has no frame or the frame has no native window yet; showInFrame
// passes that on to the host as it is.
std::optional<OqWebView::WindowHandle> NativeWindowOf(const View& view)
{
    UI::Frame* frame = FrameOf(view);
    if (!frame || !frame->GetHostWindowHandle())
        return std::nullopt;
    return static_cast<OqWebView::WindowHandle>(
        reinterpret_cast<std::uintptr_t>(frame->GetHostWindowHandle()));
}

std::shared_ptr<UI::CanvasUICodeToken> CodeTokenOf(const View& view)
{
    UI::Frame* frame = FrameOf(view);
    UI::Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    return canvas ? canvas->GetUICodeToken() : nullptr;
}

bool InWindow(const View& view)
{
    return view.GetWindow().lock() != nullptr;
}

} // namespace

WebView::WebView(MVTag tag, const Rect& frame) : WebView(tag, frame, Settings{}) {}

WebView::WebView(MVTag tag, const Rect& frame, Settings settings)
    : FlexItemView(tag, frame), m_impl(std::make_shared<Impl>())
{
    Host::Options options;
    options.scaleBoundsForDpi = UI::Native::IsDpiScalingEnabled();
    options.resourceProvider = &FindEmbeddedResource;
    options.spaceForwardingMode = 1;
    options.allowedOrigins = std::move(settings.allowedOrigins);
    options.runtime = std::move(settings.runtime);
    m_impl->host = std::make_shared<Host>(std::move(options));

    // Layout uses the position in the window, which can change while the view's own frame in its
    // parent stays the same. Without this the host would stay behind when a parent moves.
    if (UI::Window* backing = GetBackingView())
        backing->FramePositionChangedSignal().Connect(std::weak_ptr<void>(m_impl->positionTrackable),
                                                      [this] { SetNeedsLayout(); });
    m_impl->host->SetMoveFocusHandler([this](Host::MoveFocusType type) { return moveFocusOut(type); });
}

WebView::~WebView()
{
    // Released by hand so that this happens while the view's base class is still intact.
    m_impl.reset();
}

// Without a window the script is not run, and the callback gets Failure before this method
// returns. Otherwise the result arrives through the host.
void WebView::RunJavaScript(const std::string& script, std::function<void(JavaScriptResult)> callback)
{
    if (!InWindow(*this)) {
        if (callback)
            callback(JavaScriptResult::Failure);
        return;
    }
    m_impl->host->RunJavaScript(
        script, [token = CodeTokenOf(*this), callback = std::move(callback)](JavaScriptResult result) {
            // This is the token from the time of the call, unlike the handlers, which use the
            // current one. If it refuses entry the result is dropped, so a caller cannot count on
            // its callback being run.
            std::optional<UI::CanvasUICodeTokenSentry> entered = UI::CanvasUICodeTokenSentry::TryEnter(token);
            if (entered && callback)
                callback(result);
        });
}

void WebView::Navigate(const std::string& url)
{
    m_impl->host->Navigate(url);
}

void WebView::SetMessageHandler(std::function<void(std::string_view)> handler)
{
    m_impl->host->SetMessageHandler(Impl::wrapCallbackWithTokenCheck(m_impl, std::move(handler)));
}

void WebView::SetDocumentLoadedHandler(std::function<void()> handler)
{
    m_impl->host->SetDocumentLoadedHandler(Impl::wrapCallbackWithTokenCheck(m_impl, std::move(handler)));
}

void WebView::SetTitleChangedHandler(std::function<void(std::string_view)> handler)
{
    m_impl->host->SetTitleChangedHandler(Impl::wrapCallbackWithTokenCheck(m_impl, std::move(handler)));
}

void WebView::SetSpaceForwardingMode(std::int32_t mode)
{
    m_impl->host->SetSpaceForwardingMode(mode);
}

// Null can mean either no window or a canvas without a token; callers cannot tell the two apart.
std::shared_ptr<UI::CanvasUICodeToken> WebView::GetUICodeToken() const
{
    const std::shared_ptr<const WebViewAttachment> attachment = m_impl->codeToken.load();
    return attachment ? attachment->token : nullptr;
}

void WebView::ViewDidMoveToWindow()
{
    Impl& impl = *m_impl;
    if (!InWindow(*this)) {
        // Cleared before hiding, so page events that arrive from here on are dropped. The new
        // trackable then cuts off the old visibility connection, which could otherwise show the
        // host again.
        impl.codeToken.store(nullptr);
        impl.visibilityTrackable = std::make_shared<int>(0);
        impl.host->Hide();
        return;
    }
    impl.visibilityWatcher.reset();
    impl.visibilityWatcher.emplace(GetBackingView());
    // Stored before the host is shown, so that events from the page already find a token.
    impl.codeToken.store(std::make_shared<const WebViewAttachment>(WebViewAttachment{CodeTokenOf(*this)}));
    // Expires any connection from an earlier window, so the new connection is the only live one.
    impl.visibilityTrackable = std::make_shared<int>(0);
    impl.visibilityWatcher->GetValueChangedSignal().Connect(std::weak_ptr<void>(impl.visibilityTrackable),
                                                            [this](const bool& visible) {
                                                                if (visible)
                                                                    showInFrame();
                                                                else
                                                                    m_impl->host->Hide();
                                                            });
    // The signal reports changes only, so the state at the moment of entry has to be applied here.
    if (impl.visibilityWatcher->GetValue())
        showInFrame();
    else
        impl.host->Hide();
}

void WebView::showInFrame()
{
    m_impl->host->Show(NativeWindowOf(*this));
}

void WebView::layoutChildren()
{
    // The host is placed in window coordinates, so only the size comes from the frame. A 300 by
    // 200 view at (110, 70) in the window gives {110, 70, 300, 200}, wherever it sits in its
    // parent.
    const Point origin = GetOriginInWindow();
    const Rect frame = GetFrame();
    m_impl->host->SetBounds({origin.x, origin.y, frame.Width(), frame.Height()});
}

// Direction 0 enters the page going forward, any other value going backward. The host takes the
// focus itself, so the null pointer names no canvas target.
std::variant<CanFocus*, int> WebView::FocusTargetForDirection(int direction)
{
    m_impl->host->MoveFocus(direction == 0 ? Host::MoveFocusType::Next : Host::MoveFocusType::Previous);
    return static_cast<CanFocus*>(nullptr);
}

// Handles focus leaving the page. False means nothing was done, for lack of a window, token entry
// or frame. True means the host window got the focus, even if no next target was found.
bool WebView::moveFocusOut(Host::MoveFocusType type)
{
    const std::shared_ptr<const WebViewAttachment> attachment = m_impl->codeToken.load();
    if (!attachment)
        return false;
    std::optional<UI::CanvasUICodeTokenSentry> entered =
        UI::CanvasUICodeTokenSentry::TryEnter(attachment->token);
    if (!entered)
        return false;
    UI::Window* backing = GetBackingView();
    UI::Frame* frame = backing ? backing->GetFrame() : nullptr;
    if (!frame)
        return false;
    // The native focus must leave the page first, or keys would go on to it whatever the canvas
    // marks as focused.
    frame->FocusHostWindow();
    const unsigned direction = type == Host::MoveFocusType::Next ? 0 : 1;
    if (Vuzizi::CanFocus* target = UI::Frame::FindNextFocusWindow(direction, backing)) {
        // A target may name another to take the focus in its place; null means it takes the focus
        // itself.
        Vuzizi::CanFocus* replacement = target->GetFocusTarget(direction);
        frame->SetFocusWindowFromKeyboard(Vuzizi::AsWindow(replacement ? replacement : target));
    }
    return true;
}

} // namespace Glass
