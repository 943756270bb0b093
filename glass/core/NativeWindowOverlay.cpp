/*
 * Shows a modal overlay's content in a separate popup host window laid over the editor. The
 * constructor lays out the content and a forwarder pane in the modal layer, creates the popup at
 * the layer's place on the screen, then moves both canvas windows into the popup's frame. Keys and
 * button releases that reach the forwarder are handed back to the overlay, whose base class
 * decides whether to dismiss. Editor signals move the popup, and the popup's own size change
 * resizes the forwarder. Init has to run before input can be forwarded, because it sets the
 * forwarder's link to the overlay.
 */
#include "glass/core/NativeWindowOverlay.h"

#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "glass/core/BackingView.h"
#include "glass/core/Flex.h"
#include "glass/core/ModalOverlay.h"
#include "glass/core/UIControl.h"
#include "glass/core/Window.h"

namespace Glass::Private {

namespace {

// An empty marker: the view is no part of what the user sees.
class AnonymousView {};

// Used both to create the popup and to turn a client area into an outer rectangle; the two must
// agree, or the popup's client area would not match the area it is meant to cover.
UI::Native::HostWindowStyle PopupStyle()
{
    UI::Native::HostWindowStyle style;
    style.borderless = true;
    style.toolWindow = false;
    style.resizable = false;
    style.minimizeBox = true;
    style.maximizeBox = false;
    style.layered = true;
    return style;
}

// T decides how input ends: EscapableModalOverlay supplies the key and release handlers, while
// with ModalOverlay the forwarder's cast to KeyboardListener gives null and keys are passed on as
// unhandled.
template <class T> class NativeWindowOverlay : public T, public ViewHierarchyListener, public AnonymousView {
public:
    // The popup's content window: paints the backdrop and hands keys and releases to the overlay.
    class OverlayPaneForwarder : public Pane, public KeyboardListener, public CanFocus {
    public:
        using Pane::Pane;

        std::int32_t KeyDown(Event& event) override
        {
            const std::shared_ptr<NativeWindowOverlay> overlay = m_overlay.lock();
            auto* keys = dynamic_cast<KeyboardListener*>(overlay.get());
            return keys ? keys->KeyDown(event) : 0;
        }
        std::int32_t KeyUp(Event& event) override
        {
            const std::shared_ptr<NativeWindowOverlay> overlay = m_overlay.lock();
            auto* keys = dynamic_cast<KeyboardListener*>(overlay.get());
            return keys ? keys->KeyUp(event) : 0;
        }
        void MouseUp(Event& event) override
        {
            // The call goes through the interface, so T's own override runs. The locked pointer
            // also keeps the overlay alive during the call, in which a dismissal may drop it.
            if (const std::shared_ptr<NativeWindowOverlay> overlay = m_overlay.lock())
                static_cast<MouseListener&>(*overlay).MouseUp(event);
        }

        // Weak because the overlay owns the forwarder; a shared pointer here would make a cycle
        // that frees neither.
        std::weak_ptr<NativeWindowOverlay> m_overlay;
    };

    NativeWindowOverlay(View::MVTag tag, std::shared_ptr<View> content, Window& window, View& layer,
                        std::optional<Color> backdrop)
        : T(tag, View::Rect()), m_content(std::move(content)), m_window(window.weak_from_this())
    {
        m_forwarder = View::Make<OverlayPaneForwarder>(View::Rect(0, 0, 100, 100));
        m_host =
            UI::Native::PlatformSupport::CreateHostWindow(window.GetCanvas().get(), {}, nullptr, nullptr);

        layer.AddChild(m_content);
        layer.LayoutIfNeeded();
        SetBackdrop(*m_forwarder, backdrop);
        m_forwarder->GetFlex().SetFlexPosition(FlexPosition::Absolute);
        m_forwarder->GetFlex().SetPosition(FlexEdge::All, 0.0f);
        layer.AddChild(m_forwarder);
        layer.LayoutIfNeeded();

        m_editor = window.GetRootView()->GetBackingView()->GetFrame();
        void* editorHandle = m_editor ? m_editor->GetHostWindowHandle() : nullptr;
        m_host->SetSmoothAnimationMode(UI::Native::SmoothAnimationMode::None);
        m_host->Create(editorHandle, nullptr, {}, OuterRect(layer.GetFrame()), true, PopupStyle(),
                       !editorHandle);
        m_host->BringToTop(false, true);

        UI::Frame* popup = m_host->GetFrame();
        popup->DisableTabOrderList();
        popup->EnablePainting();
        popup->SetBackgroundColor({});
        if (m_editor) {
            // The popup covers the editor's client area wherever the editor goes.
            m_editor->SizeChangedSignal().Connect(*m_host, [this] { FollowEditor(); });
            if (UI::Native::HostWindow* editorHost = EditorHost())
                editorHost->MoveSizeEndedSignal.Connect(*m_host, [this] { FollowEditor(); });
        }
        // Second half of following a resize: the host's rectangle changes, the popup's frame
        // reports its new size, and the forwarder takes it so that backdrop and input area still
        // cover the popup. Only the size is set; the origin stays.
        popup->SizeChangedSignal().Connect(*m_host, [this, popup] {
            const UI::Size size = popup->GetSize();
            m_forwarder->ModifyFrame([&size](View::Rect& f) {
                f.size = {static_cast<float>(size.width), static_cast<float>(size.height)};
            });
            m_forwarder->SetNeedsLayout();
            m_forwarder->SetNeedsDisplay();
        });

        for (View* view : {static_cast<View*>(m_forwarder.get()), m_content.get()}) {
            UI::Window* backing = view->GetBackingView();
            if (backing->GetFrame() != popup)
                backing->SetParent(nullptr, popup);
            backing->SendToBack();
            view->SetNeedsLayout();
            view->SetNeedsDisplay();
        }
        UI::Window* forwarderWindow = m_forwarder->GetBackingView();
        // A root window that is already set and is not the forwarder's is left in place.
        if (!popup->GetRootWindow() || popup->GetRootWindow() == forwarderWindow)
            popup->SetRootWindow(forwarderWindow);
        // Done last, once both windows are in the popup: the content ends nested in the window
        // that paints the backdrop and not beside it.
        m_content->GetBackingView()->SetParent(forwarderWindow, popup);
    }

    ~NativeWindowOverlay() override
    {
        // Both windows leave the popup's frame before the host is given up, the content first
        // because it is nested in the forwarder's window.
        for (View* view : {m_content.get(), static_cast<View*>(m_forwarder.get())})
            if (UI::Window* backing = view->GetBackingView(); backing->GetFrame())
                backing->SetParent(nullptr, nullptr);
        // Dismissed from the popup's own input, its frame is still on the stack.
        if (const std::shared_ptr<Window> window = m_window.lock())
            window->RetirePopup(std::move(m_host));
        // Matters when the Glass window has expired and could not take the host: the overlay's
        // hold on it ends here.
        m_host.reset();
        m_content.reset();
        m_forwarder.reset();
    }

    void Init() override
    {
        T::Init();
        // This cannot be done in the constructor, as shared_from_this() works only once a shared
        // pointer owns the view.
        m_forwarder->m_overlay =
            std::static_pointer_cast<NativeWindowOverlay>(static_cast<View&>(*this).shared_from_this());
    }

    // The backdrop colour is set on the forwarder, so the overlay has nothing of its own to paint.
    void Draw(const View::Rect&, DrawContext&) override {}

    void ViewWillMoveToWindow(std::shared_ptr<Window> window) override
    {
        // Acts only on leaving a window it was in, and only if the popup holds the focus; the
        // editor then gets it back and does not lose the keyboard with the popup.
        if (!window && !this->GetWindow().expired() && m_host->HasFocus())
            if (UI::Native::HostWindow* editor = EditorHost())
                editor->SetFocus();
    }

    void ViewDidMoveToWindow() override
    {
        if (this->GetWindow().expired())
            return;
        // The popup takes the focus only if the editor's host is the active window, so an overlay
        // opened in the background does not pull the focus away.
        UI::Frame* own = this->GetBackingView()->GetFrame();
        if (own && own->GetHostWindow() && own->GetHostWindow()->IsActive())
            m_host->SetFocus();
        UI::Window* forwarder = m_forwarder->GetBackingView();
        if (forwarder->IsVisible())
            if (Vuzizi::CanFocus* focus = Vuzizi::AsFocusable(forwarder); focus && focus->AcceptsFocus())
                m_host->GetFrame()->SetFocusWindow(forwarder, 1);
    }

    UI::Native::HostWindow& GetHost() const { return *m_host; }

protected:
    // The content is a child of the modal layer, not of the overlay, so the default list of
    // children would miss it and a release on the content would dismiss. There is no `override`
    // because ModalOverlay, one of the two bases, has no such method.
    std::vector<std::shared_ptr<View>> ContentViews() const { return {m_content}; }

private:
    // The popup's outer rectangle for a client area at the layer's place over the editor, on
    // the screen.
    UI::Rect OuterRect(const View::Rect& layer) const
    {
        UI::Point origin;
        if (UI::Native::HostWindow* editor = EditorHost())
            origin = editor->GetClientOrigin();
        else if (m_editor)
            origin = m_editor->GetScreenOrigin().value_or(UI::Point{});
        const UI::Rect covered = Vuzizi::CoveringRect(layer);
        // The rectangle takes left, right, top, bottom. With the origin at (200, 100) and a layer
        // covering 800 by 600 from (0, 0), it is 200, 1000, 100, 700.
        const UI::Rect client{origin.x + covered.left, origin.x + covered.right, origin.y + covered.top,
                              origin.y + covered.bottom};
        return UI::Native::GetPlatformSupport()->GetWindowRectForClientRect(client, false, PopupStyle(),
                                                                            nullptr);
    }

    UI::Native::HostWindow* EditorHost() const
    {
        // Null without an editor frame or when its host is of another kind; callers test for it.
        return m_editor ? dynamic_cast<UI::Native::HostWindow*>(m_editor->GetHostWindow()) : nullptr;
    }

    void FollowEditor()
    {
        // Runs only from signals connected when m_editor is set, hence no null test. The screen
        // origin is read afresh each time, so one path serves moves and resizes.
        const UI::Size size = m_editor->GetSize();
        const UI::Rect outer =
            OuterRect(View::Rect(0, 0, static_cast<float>(size.width), static_cast<float>(size.height)));
        m_host->SetWindowRect(outer.left, outer.top, outer.Width(), outer.Height());
    }

    std::shared_ptr<OverlayPaneForwarder> m_forwarder;
    std::shared_ptr<View> m_content;
    std::shared_ptr<UI::Native::HostWindow> m_host;
    std::weak_ptr<Window> m_window;
    // Not owned. Null when the root view's window is in no frame, and then nothing is followed.
    UI::Frame* m_editor = nullptr;
};

// Reaches the content views of either kind for the release test of an escapable overlay.
class EscapableNativeOverlay : public NativeWindowOverlay<EscapableModalOverlay> {
public:
    using NativeWindowOverlay::NativeWindowOverlay;

protected:
    std::vector<std::shared_ptr<View>> ContentViews() const override
    {
        return NativeWindowOverlay::ContentViews();
    }
};

} // namespace

bool NativeOverlaysAvailable()
{
    UI::Native::PlatformSupportFactoryImpl* platform = UI::Native::GetPlatformSupport();
    return platform && platform->HasCompositingManager();
}

std::shared_ptr<View> MakeNativeWindowOverlay(bool escapable, std::shared_ptr<View> content, Window& window,
                                              View& modalLayer, std::optional<Color> backdrop)
{
    if (escapable)
        return View::Make<EscapableNativeOverlay>(std::move(content), window, modalLayer, backdrop);
    return View::Make<NativeWindowOverlay<ModalOverlay>>(std::move(content), window, modalLayer, backdrop);
}

} // namespace Glass::Private
