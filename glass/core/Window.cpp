/*
 * Joins a native host window, the canvas frame inside it and a tree of Glass views. A resize
 * travels from the frame's size signal to SetContentSize, which clamps it and hands it to the
 * modal overlays, their layer and the root view. The root view is made on first use and needs the
 * window to be held by a shared_ptr. Presenting a modal creates the shared layer if needed, adds
 * an overlay to it and stacks a token; dismissal takes the entry off first, then the overlay, and
 * drops the layer once the stack is empty. The frame's content window moves from the root to the
 * layer and back along with this.
 */
#include "glass/core/Window.h"

#include "canvas/core/Application.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/OverlayWindow.h"
#include "canvas/core/Window.h"
#include "canvas/native/NativeTextEntry.h"
#include "controller/Trackable.h"
#include "glass/core/Flex.h"
#include "glass/core/HostingView.h"
#include "glass/core/ModalOverlay.h"
#include "glass/core/NativeWindowOverlay.h"
#include "glass/core/View.h"

#include <algorithm>
#include <cmath>

namespace Glass {

namespace {

Window::Size ClientSize(const UI::Frame& frame)
{
    const UI::Size size = frame.GetSize();
    return {static_cast<float>(size.width), static_cast<float>(size.height)};
}

// Absolute placement with every edge at 0 takes the view out of the flex flow and makes it as
// large as its parent.
void StretchOverParent(View& view)
{
    view.GetFlex().SetFlexPosition(FlexPosition::Absolute);
    view.GetFlex().SetPosition(FlexEdge::All, 0.0f);
}

using ModalLayer = Vuzizi::View<UI::OverlayWindow>;

} // namespace

// The weak pointer can expire while its entry is still stacked, so every reader locks it and skips
// an entry whose overlay is gone.
struct ModalEntry {
    ModalToken token;
    std::weak_ptr<View> overlay;
};

// Declared in the reverse of the order in which the window lets go of them.
struct Window::Impl {
    // Set before Build, whose size handler calls back through it.
    Window* owner = nullptr;
    // The frame's size signal is connected through this object.
    Trackable trackable;
    String title;
    // The host receives the canvas and the settings as raw pointers, so both are declared before
    // it and outlive it.
    std::shared_ptr<UI::Canvas> canvas;
    std::shared_ptr<XqCore::Private::ConfigFileImpl> settings;
    std::shared_ptr<UI::Native::HostWindow> hostWindow;
    // Exists from the first modal until DismissOverlay finds the stack empty; null otherwise.
    std::shared_ptr<View> modalLayer;
    std::vector<ModalEntry> modalStack;
    // Borrowed from hostWindow, which is given the frame when Build makes one.
    UI::Frame* frame = nullptr;
    // Hints count only in Clamp, and only while the matching explicit limit is not set; they are
    // not passed to the host.
    std::optional<Size> minimumSizeHint, maximumSizeHint;
    std::optional<Size> minimumSize, maximumSize;
    std::shared_ptr<Util::StyleSheet> styleSheet;
    // While the window goes, dismissals leave the frame's content window alone.
    bool closing = false;
    // Hidden popups waiting to be released, so that a popup outlives the call that retires it.
    std::vector<std::shared_ptr<UI::Native::HostWindow>> retiredPopups;

    void Build(const Rect& contentRect, const Options& options);
    Size Clamp(Size size) const;
    // Takes entries off the top until one whose overlay exists; that overlay, or null.
    std::shared_ptr<View> PopTopModal();
    void DropDeadEntries();
};

// Shared by both constructors. The order matters: animation and renderer modes first, then the
// native window, then the frame if the host still has none, and the size handler last.
void Window::Impl::Build(const Rect& contentRect, const Options& options)
{
    // Null for a host that has no frame yet; one that brings its own keeps it, with its rectangle
    // unchanged.
    frame = hostWindow->GetFrame();

    // The parent may be a native handle or another Glass window, whose handle is reached through
    // its root view's frame. It stays null if neither is given.
    NativeWindow parent = nullptr;
    if (const NativeWindow* handle = boost::get<NativeWindow>(&options.parent))
        parent = *handle;
    else if (const auto* window = boost::get<std::shared_ptr<Window>>(&options.parent); window && *window)
        if (UI::Frame* parentFrame = (*window)->GetRootView()->GetBackingView()->GetFrame())
            parent = parentFrame->GetHostWindowHandle();

    hostWindow->SetSmoothAnimationMode(options.smoothAnimationMode);
    // The mode also chooses the animation renderer the host makes when it is created; both
    // enumerations number OpenGL, none and software alike.
    hostWindow->SetRendererMode(static_cast<int>(options.smoothAnimationMode));

    // The casts drop fractions. Right and bottom are inclusive, hence the 1 taken off: a left of
    // 10.7 and a width of 200 give 10 to 209.
    const int left = static_cast<int>(contentRect.origin.x);
    const int top = static_cast<int>(contentRect.origin.y);
    const UI::Rect client{left, left + static_cast<int>(contentRect.size.width) - 1, top,
                          top + static_cast<int>(contentRect.size.height) - 1};
    // The handle is null because the native window has not been created yet; the style alone
    // describes its borders.
    const UI::Rect outer =
        UI::Native::GetPlatformSupport()->GetWindowRectForClientRect(client, false, options.style, nullptr);
    // Restore lets the host load its geometry, with this rectangle passed along; Place creates the
    // window at the rectangle. Other modes create no native window here.
    switch (options.serializationMode) {
    case WindowSerializationMode::Restore:
        hostWindow->LoadGeometry(parent, title, outer, false, options.style, false);
        break;
    case WindowSerializationMode::Place:
        hostWindow->Create(parent, nullptr, title, outer, false, options.style, true);
        break;
    default:
        break;
    }
    // Ownership passes to the host with release, and the pointer is then read back from the host.
    if (!frame) {
        auto made = std::make_unique<UI::Frame>(canvas.get());
        made->SetFrameRect(client);
        hostWindow->SetFrame(made.release());
        frame = hostWindow->GetFrame();
    }
    // Keyboard focus follows the frame's content window rather than a list of top-level windows.
    frame->DisableTabOrderList();
    frame->EnablePainting();
    // Connected last, so the sizing above cannot reach GetRootView, which calls shared_from_this
    // and would fail during construction. Layout is requested after the new size is in place.
    frame->SizeChangedSignal().Connect(trackable, [this] {
        owner->SetContentSize(ClientSize(*frame));
        owner->GetRootView()->SetNeedsLayout();
    });
}

// An explicit limit replaces its hint entirely; the two are not combined. The maximum is applied
// after the minimum and wins a conflict: 100 x 100 with a minimum of 300 x 200 and a maximum of
// 250 x 400 becomes 300 x 200, then 250 x 200.
Window::Size Window::Impl::Clamp(Size size) const
{
    if (const std::optional<Size>& lower = minimumSize ? minimumSize : minimumSizeHint) {
        size.width = std::max(size.width, lower->width);
        size.height = std::max(size.height, lower->height);
    }
    if (const std::optional<Size>& upper = maximumSize ? maximumSize : maximumSizeHint) {
        size.width = std::min(size.width, upper->width);
        size.height = std::min(size.height, upper->height);
    }
    return size;
}

std::shared_ptr<View> Window::Impl::PopTopModal()
{
    while (!modalStack.empty()) {
        const std::shared_ptr<View> overlay = modalStack.back().overlay.lock();
        // Popped whether or not the lock succeeded, so dead entries on the way down are discarded
        // too.
        modalStack.pop_back();
        if (overlay)
            return overlay;
    }
    return nullptr;
}

// Clears dead entries at any depth, where PopTopModal stops at the first live one.
void Window::Impl::DropDeadEntries()
{
    std::erase_if(modalStack, [](const ModalEntry& entry) { return entry.overlay.expired(); });
}

// Construction and destruction.

Window::Window(const Rect& contentRect, std::shared_ptr<UI::Canvas> canvas,
               std::shared_ptr<XqCore::Private::ConfigFileImpl> settings, const Options& options)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->owner = this;
    m_impl->canvas = std::move(canvas);
    m_impl->settings = std::move(settings);
    m_impl->hostWindow = UI::Native::PlatformSupport::CreateHostWindow(m_impl->canvas.get(), String(),
                                                                       nullptr, m_impl->settings.get());
    m_impl->Build(contentRect, options);
}

// Adopts a host made elsewhere, along with its frame if it has one. There is no settings object,
// and smooth animation is off.
Window::Window(const Rect& contentRect, std::shared_ptr<UI::Canvas> canvas,
               std::shared_ptr<UI::Native::HostWindow> host)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->owner = this;
    m_impl->canvas = std::move(canvas);
    m_impl->hostWindow = std::move(host);
    Options options;
    options.smoothAnimationMode = UI::Native::SmoothAnimationMode::None;
    m_impl->Build(contentRect, options);
}

// Takes things down from the outside in: an open dialog, the root's link to the frame, the
// overlays, the root view, and finally the host and canvas.
Window::~Window()
{
    // Must come before the overlays go, or DismissOverlay would make the detached root the frame's
    // content window again.
    m_impl->closing = true;
    if (m_rootView) {
        UI::Window* backing = m_rootView->GetBackingView();
        // A frame that is already being destroyed is left alone; then only the view's link to the
        // window is cut.
        if (UI::Frame* frame = backing->GetFrame(); frame && !frame->IsBeingDestroyed()) {
            if (UI::FrameDialog* dialog = frame->GetVisibleDialog()) {
                dialog->DismissWithoutAnimation();
                // Closing is reported here only if the dismissal left the dialog as the frame's
                // current one.
                if (frame->GetCurrentDialog() == dialog)
                    frame->DialogClosed(dialog);
            }
            m_rootView->setWindow(nullptr);
            backing->SetParent(nullptr, nullptr);
        } else {
            m_rootView->setWindow(nullptr);
        }
        // Runs from the top down while m_impl still exists, because Dismissed handlers run inside
        // the call. Making the modal layer creates the root first, so a window without a root has
        // no layer to take down.
        while (const std::shared_ptr<View> overlay = m_impl->PopTopModal())
            DismissOverlay(overlay);
    }
    // The views go before m_impl, which holds the canvas and host they depend on.
    m_rootView.reset();
    m_impl.reset();
}

UI::Frame* Window::GetFrame() const
{
    return m_impl->frame;
}

UI::Native::HostWindow* Window::GetHostWindow() const
{
    return m_impl->hostWindow.get();
}

const std::shared_ptr<UI::Canvas>& Window::GetCanvas() const
{
    return m_impl->canvas;
}

// Geometry.

Window::Rect Window::GetContentRect() const
{
    // Asks the host for its outer rectangle and takes off the borders. Edges are inclusive, so 100
    // to 899 is a width of 800.
    UI::Native::HostWindow& host = *m_impl->hostWindow;
    const UI::Rect client = UI::Native::GetPlatformSupport()->GetClientRectForWindowRect(
        host.GetWindowRect(), host.HasMenuBar(), host.GetStyle(), host.GetHandle());
    return Rect(static_cast<float>(client.left), static_cast<float>(client.top),
                static_cast<float>(client.right - client.left + 1),
                static_cast<float>(client.bottom - client.top + 1));
}

// The content size with its origin at zero, which is the frame the root view is given.
Window::Rect Window::GetContentBounds() const
{
    const Rect content = GetContentRect();
    return Rect(0.0f, 0.0f, content.size.width, content.size.height);
}

// Moves only the native window; the views follow through the frame's size signal.
void Window::SetContentRect(const Rect& rect)
{
    Rect r = rect;
    // The size is limited before the edges are worked out, so rounding can add a unit to a clamped
    // size.
    r.size = m_impl->Clamp(r.size);
    Geometry::Normalise(r);
    // Rounds outward so that the whole rectangle is covered: x 10.4 with width 100.2 ends at
    // 110.6, giving edges 10 and 111, stored as 10 to 110.
    const int left = static_cast<int>(std::floor(r.origin.x));
    const int top = static_cast<int>(std::floor(r.origin.y));
    const int right = static_cast<int>(std::ceil(r.origin.x + r.size.width));
    const int bottom = static_cast<int>(std::ceil(r.origin.y + r.size.height));
    const UI::Rect client{left, right - 1, top, bottom - 1};
    UI::Native::HostWindow& host = *m_impl->hostWindow;
    const UI::Rect outer = UI::Native::GetPlatformSupport()->GetWindowRectForClientRect(
        client, false, host.GetStyle(), host.GetHandle());
    // The host takes a width and height, so the inclusive edges get their 1 back.
    host.SetWindowRect(outer.left, outer.top, outer.right - outer.left + 1, outer.bottom - outer.top + 1);
}

std::shared_ptr<View> Window::GetRootView()
{
    // The member is assigned before attachRoot runs, so a call back into this method while
    // attaching finds the same view instead of making a second one.
    if (!m_rootView) {
        // The root sits at the frame's origin; its size is the content's.
        m_rootView = View::Make<View>(GetContentBounds());
        attachRoot(*m_rootView);
    }
    return m_rootView;
}

// Refers to the root's stored frame itself, so writes bypass SetFrame. The reference must not be
// kept across SetRootView, which may release that view.
Window::Rect& Window::GetRootFrame()
{
    return GetRootView()->m_frame;
}

// Reparents only when the backing window is not already at the top level of this frame. It goes to
// the back so that the frame's other windows stay above it.
void Window::attachRoot(View& view)
{
    UI::Window* backing = view.GetBackingView();
    if (backing->GetFrame() != m_impl->frame || backing->GetParent())
        backing->SetParent(nullptr, m_impl->frame);
    view.setWindow(shared_from_this());
    backing->SendToBack();
    makeContentWindow(view);
}

// Takes the content window only if it is vacant or already this view's. A modal layer that holds
// it therefore keeps it, even when the root is replaced underneath.
void Window::makeContentWindow(View& view)
{
    UI::Frame* frame = m_impl->frame;
    UI::Window* backing = view.GetBackingView();
    if (!frame->GetRootWindow() || frame->GetRootWindow() == backing)
        frame->SetRootWindow(backing);
}

// A null or unchanged view is ignored, so a window that has a root keeps one. The new view is
// sized and attached before the old one is detached.
void Window::SetRootView(std::shared_ptr<View> view)
{
    if (!view || view == m_rootView)
        return;
    view->SetFrame(GetContentBounds());
    UI::Window* backing = view->GetBackingView();
    if (backing->GetFrame() != m_impl->frame || backing->GetParent())
        backing->SetParent(nullptr, m_impl->frame);
    backing->SendToBack();
    if (m_rootView) {
        m_rootView->setWindow(nullptr);
        UI::Window* old = m_rootView->GetBackingView();
        // Vacates the content window if the old root held it, so that makeContentWindow can give
        // it to the new one.
        if (m_impl->frame->GetRootWindow() == old)
            m_impl->frame->SetRootWindow(nullptr);
        if (old->GetFrame())
            old->SetParent(nullptr, nullptr);
    }
    m_rootView = std::move(view);
    m_rootView->setWindow(shared_from_this());
    makeContentWindow(*m_rootView);
    m_rootView->SetNeedsDisplay();
}

// Hides the popup at once but leaves its release to the next SetContentSize or native
// presentation.
void Window::RetirePopup(std::shared_ptr<UI::Native::HostWindow> popup)
{
    popup->Hide();
    m_impl->retiredPopups.push_back(std::move(popup));
}

// Resizes the views, not the native window. Limits apply here as well: a 200 x 150 frame with a
// minimum of 300 x 200 gives views of 300 x 200, larger than the frame.
void Window::SetContentSize(Size size)
{
    m_impl->retiredPopups.clear();
    const Size clamped = m_impl->Clamp(size);
    m_impl->DropDeadEntries();
    // Walks a copy, because resizing an overlay may run code that presents or dismisses a modal
    // and changes the stack.
    for (const ModalEntry& entry : std::vector<ModalEntry>(m_impl->modalStack))
        if (const std::shared_ptr<View> overlay = entry.overlay.lock())
            overlay->SetFrame(Rect(0.0f, 0.0f, clamped.width, clamped.height));
    // Only the size changes; the layer and the root keep their origins, while overlays are put
    // back at zero.
    if (m_impl->modalLayer)
        m_impl->modalLayer->ModifyFrame([&clamped](Rect& f) { f.size = clamped; });
    GetRootView()->ModifyFrame([&clamped](Rect& f) { f.size = clamped; });
}

// Clearing the limit lets the hint apply again in Clamp. The current content is not resized here.
void Window::SetMinimumContentSize(std::optional<Size> size)
{
    m_impl->minimumSize = size;
    UI::Native::HostWindow& host = *m_impl->hostWindow;
    // The host sets all four limits at once, so the maximum is read back and passed through
    // unchanged.
    const UI::Native::SizeLimits limits = host.GetSizeLimits();
    if (size)
        host.SetSizeLimits(Geometry::RoundHalfAway(size->width), Geometry::RoundHalfAway(size->height),
                           limits.maxWidth, limits.maxHeight);
    else
        host.SetSizeLimits(std::nullopt, std::nullopt, limits.maxWidth, limits.maxHeight);
}

std::optional<Window::Size> Window::GetMinimumContentSize() const
{
    return m_impl->minimumSize;
}

// Mirrors SetMinimumContentSize: the host's minimum is read back and kept, and clearing brings the
// maximum hint back into force.
void Window::SetMaximumContentSize(std::optional<Size> size)
{
    m_impl->maximumSize = size;
    UI::Native::HostWindow& host = *m_impl->hostWindow;
    const UI::Native::SizeLimits limits = host.GetSizeLimits();
    if (size)
        host.SetSizeLimits(limits.minWidth, limits.minHeight, Geometry::RoundHalfAway(size->width),
                           Geometry::RoundHalfAway(size->height));
    else
        host.SetSizeLimits(limits.minWidth, limits.minHeight, std::nullopt, std::nullopt);
}

std::optional<Window::Size> Window::GetMaximumContentSize() const
{
    return m_impl->maximumSize;
}

// Takes effect at the next clamp; neither the host nor the current content changes.
void Window::SetMinimumContentSizeHint(std::optional<Size> size)
{
    m_impl->minimumSizeHint = size;
}

std::optional<Window::Size> Window::GetMinimumContentSizeHint() const
{
    return m_impl->minimumSizeHint;
}

void Window::SetMaximumContentSizeHint(std::optional<Size> size)
{
    m_impl->maximumSizeHint = size;
}

std::optional<Window::Size> Window::GetMaximumContentSizeHint() const
{
    return m_impl->maximumSizeHint;
}

// Styling.

void Window::SetStyleSheet(std::shared_ptr<Util::StyleSheet> sheet)
{
    // The first sheet stays for the life of the window and later ones are ignored. A null sheet
    // leaves the place open.
    if (m_impl->styleSheet)
        return;
    m_impl->styleSheet = std::move(sheet);
    // Applies the sheet to the views already under the root, creating the root if there is none.
    VisitHierarchy(GetRootView(), [](const std::shared_ptr<View>& view) { view->applyStyleSheet(); });
}

const std::shared_ptr<Util::StyleSheet>& Window::GetStyleSheet() const
{
    return m_impl->styleSheet;
}

// Native services.

void Window::SetTitle(const String& title)
{
    m_impl->title = title;
    m_impl->hostWindow->SetTitle(title, false);
}

const Window::String& Window::GetTitle() const
{
    return m_impl->title;
}

void Window::Show()
{
    m_impl->hostWindow->Show(true);
}

bool Window::IsShown() const
{
    return m_impl->hostWindow->IsVisible();
}

void Window::SetResizable(bool resizable)
{
    m_impl->hostWindow->SetResizable(resizable, false);
}

bool Window::IsResizable() const
{
    return m_impl->hostWindow->GetStyle().resizable;
}

bool Window::IsMinimized() const
{
    return m_impl->hostWindow->IsMinimized();
}

bool Window::IsOccluded() const
{
    return m_impl->hostWindow->IsObscured();
}

bool Window::IsFullScreen() const
{
    return m_impl->hostWindow->IsFullScreen();
}

void Window::SetFullScreen(bool)
{
    // There is no full-screen state to toggle.
}

void Window::MakeMainWindow()
{
    // Without an application object the main handle is not set, but the canvas still makes this
    // frame its active one and its keyboard fallback.
    if (::Application* application = ::Application::GetInstance())
        application->SetMainWindowHandle(m_impl->hostWindow->GetHandle());
    if (UI::Canvas* canvas = m_impl->canvas.get()) {
        canvas->SetActiveFrame(m_impl->frame);
        canvas->SetKeyboardFallbackFrame(m_impl->frame);
    }
}

// Returns nothing for a result of 0, false for 1 and true for anything else. An alignment outside
// 0 to 2 is treated as 0.
std::optional<bool> Window::RunTextEdit(Point position, std::string& text, const std::string&,
                                        std::int32_t alignment, std::optional<std::int32_t> width,
                                        std::optional<Color>, std::optional<Color>)
{
    // The platform's entry draws with its own font and colours.
    if (alignment < 0 || alignment > 2)
        alignment = 0;
    String edited(text);
    const unsigned result = UI::Native::EditTextInPlace(
        *m_impl->frame, {Geometry::RoundHalfAway(position.x), Geometry::RoundHalfAway(position.y)}, edited,
        width, {}, alignment);
    // The text is written back before the result is examined, so the caller's string is replaced
    // in all three cases.
    text.assign(edited.c_str(), edited.size());
    if (result == 0)
        return std::nullopt;
    return result != 1;
}

std::optional<bool> Window::RunTextEdit(Point position, std::string& text, const TextEditOptions& options)
{
    return RunTextEdit(position, text, options.font, options.alignment, options.width, options.textColor,
                       options.backgroundColor);
}

// Modal overlays.

std::shared_ptr<View> Window::GetModalLayer() const
{
    return m_impl->modalLayer;
}

// Skips dead entries from the top without removing them, since the method is const.
std::shared_ptr<View> Window::GetTopModal() const
{
    for (auto it = m_impl->modalStack.rbegin(); it != m_impl->modalStack.rend(); ++it)
        if (std::shared_ptr<View> overlay = it->overlay.lock())
            return overlay;
    return nullptr;
}

// Creates the layer on first use, beside the root in the frame and not as its child. Later modals
// share it.
std::shared_ptr<View> Window::getModalLayer()
{
    Impl& impl = *m_impl;
    if (impl.modalLayer)
        return impl.modalLayer;
    auto* canvasWindow =
        new UI::OverlayWindow(impl.frame, nullptr, String(), UI::OverlayWindow::LayeredWhenAvailable);
    // Detached first if its constructor attached it, so that it is wrapped as a view before it
    // takes its place in the frame.
    if (canvasWindow->GetFrame())
        canvasWindow->SetParent(nullptr, nullptr);
    std::shared_ptr<ModalLayer> layer =
        View::Make<ModalLayer>(canvasWindow, Rect(0.0f, 0.0f, static_cast<float>(canvasWindow->Width()),
                                                  static_cast<float>(canvasWindow->Height())));
    StretchOverParent(*layer);
    std::shared_ptr<View> root = GetRootView();
    // Starts at the root's frame; SetContentSize keeps the two the same size afterwards.
    layer->SetFrame(root->GetFrame());
    if (canvasWindow->GetFrame() != impl.frame || canvasWindow->GetParent())
        canvasWindow->SetParent(nullptr, impl.frame);
    canvasWindow->MoveBehindSibling(root->GetBackingView());
    layer->setWindow(shared_from_this());
    // The content window passes from the root to the layer, so keyboard focus follows the modal
    // while one is shown.
    impl.frame->SetRootWindow(nullptr);
    impl.frame->SetRootWindow(canvasWindow);
    layer->SetNeedsDisplay();
    canvasWindow->SetLayerZOrder(100.0f);
    impl.modalLayer = layer;
    return layer;
}

// The overlay should already be in the modal layer. The last entry pushed is the top modal, and
// each push makes a TokenImpl of its own for DismissModal to find it by.
ModalToken Window::PushModal(const std::shared_ptr<View>& overlay)
{
    ModalToken token{overlay, std::make_shared<ModalToken::TokenImpl>()};
    m_impl->modalStack.push_back({token, overlay});
    return token;
}

// The overlay must be a Pane, or the cast throws std::bad_cast. It is filled before it joins the
// layer and stacked last.
ModalToken Window::PresentInWindow(std::shared_ptr<View> overlay, std::shared_ptr<View> content,
                                   std::optional<Color> backdrop)
{
    const std::shared_ptr<View> layer = getModalLayer();
    Private::SetBackdrop(dynamic_cast<Pane&>(*overlay), backdrop);
    overlay->AddChild(std::move(content));
    layer->AddChild(overlay->shared_from_this());
    // Focus moves to the overlay only if its backing window is visible, accepts focus and is in a
    // frame.
    UI::Window* backing = overlay->GetBackingView();
    if (backing->IsVisible())
        if (Vuzizi::CanFocus* focus = Vuzizi::AsFocusable(backing); focus && focus->AcceptsFocus())
            if (UI::Frame* frame = backing->GetFrame())
                frame->SetFocusWindow(backing, 1);
    return PushModal(overlay);
}

ModalToken Window::PresentModal(std::shared_ptr<View> content, std::optional<Color> backdrop)
{
    return PresentInWindow(View::Make<Private::ModalOverlay>(Rect(0.0f, 0.0f, 100.0f, 100.0f)),
                           std::move(content), backdrop);
}

// Takes the same path as PresentModal and differs only in the overlay class.
ModalToken Window::PresentEscapableModal(std::shared_ptr<View> content, std::optional<Color> backdrop)
{
    return PresentInWindow(View::Make<Private::EscapableModalOverlay>(Rect(0.0f, 0.0f, 100.0f, 100.0f)),
                           std::move(content), backdrop);
}

ModalToken Window::PresentModalInNativeWindow(std::shared_ptr<View> content, std::optional<Color> backdrop)
{
    return PresentInNativeWindow(false, std::move(content), backdrop);
}

ModalToken Window::PresentEscapableModalInNativeWindow(std::shared_ptr<View> content,
                                                       std::optional<Color> backdrop)
{
    return PresentInNativeWindow(true, std::move(content), backdrop);
}

ModalToken Window::PresentInNativeWindow(bool escapable, std::shared_ptr<View> content,
                                         std::optional<Color> backdrop)
{
    // A transparent popup would show black without a compositing manager: then the modal shows
    // inside the window, with the same token and dismissal rules.
    if (!Private::NativeOverlaysAvailable())
        return escapable ? PresentEscapableModal(std::move(content), backdrop)
                         : PresentModal(std::move(content), backdrop);
    m_impl->retiredPopups.clear();
    // Even a modal with its own native window puts an overlay in the layer, so both kinds share
    // one stack and one way of being dismissed.
    const std::shared_ptr<View> layer = getModalLayer();
    std::shared_ptr<View> overlay =
        Private::MakeNativeWindowOverlay(escapable, std::move(content), *this, *layer, backdrop);
    layer->AddChild(overlay);
    return PushModal(overlay);
}

// The token may belong to any entry, so a modal below the top can go while those above stay. An
// unknown or already dismissed token does nothing.
void Window::DismissModal(ModalToken token)
{
    std::vector<ModalEntry>& stack = m_impl->modalStack;
    const auto it = std::find_if(stack.begin(), stack.end(),
                                 [&token](const ModalEntry& entry) { return entry.token == token; });
    if (it == stack.end())
        return;
    // Locked before the erase, which invalidates the iterator. The entry is gone before any
    // Dismissed handler runs, so dismissing the same token again from there has no effect.
    const std::shared_ptr<View> overlay = it->overlay.lock();
    stack.erase(it);
    if (overlay)
        DismissOverlay(overlay);
}

void Window::DismissTopModal()
{
    if (const std::shared_ptr<View> overlay = m_impl->PopTopModal())
        DismissOverlay(overlay);
}

// The caller has already taken the entry off the stack and holds the overlay alive for the whole
// call.
void Window::DismissOverlay(const std::shared_ptr<View>& overlay)
{
    // The content is detached from the overlay first, so a caller that kept it gets back a view
    // without a parent.
    for (const std::shared_ptr<View>& child : overlay->GetChildren())
        child->RemoveFromParent();
    overlay->RemoveFromParent();
    // Emitted before the stack is checked: if a handler presents another modal, the stack is not
    // empty and the layer stays for it.
    if (auto* modal = dynamic_cast<Private::ModalOverlay*>(overlay.get()))
        modal->Dismissed.Emit();
    // Trimming the top is enough, because one live entry already keeps the layer, whatever lies
    // beneath it.
    std::vector<ModalEntry>& stack = m_impl->modalStack;
    while (!stack.empty() && stack.back().overlay.expired())
        stack.pop_back();
    if (!stack.empty() || !m_impl->modalLayer)
        return;
    // The move empties the member at once, so a modal presented from here on gets a new layer
    // rather than the one being taken down.
    const std::shared_ptr<View> layer = std::move(m_impl->modalLayer);
    layer->RemoveFromParent();
    layer->setWindow(nullptr);
    UI::Frame* frame = m_impl->frame;
    UI::Window* canvasWindow = layer->GetBackingView();
    // Vacated so that makeContentWindow below can hand it back to the root.
    if (frame->GetRootWindow() == canvasWindow)
        frame->SetRootWindow(nullptr);
    if (canvasWindow->GetFrame())
        canvasWindow->SetParent(nullptr, nullptr);
    if (m_rootView && !m_impl->closing)
        makeContentWindow(*m_rootView);
}

} // namespace Glass
