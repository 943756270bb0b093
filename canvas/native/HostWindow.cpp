/*
 * Runs the life of a native window that shows a canvas frame: making it, sizing it, drawing into
 * it and closing it. Create and LoadGeometry settle the rectangle and style, make the native
 * window, build a renderer over the back buffer and attach the frame. A close request goes through
 * AcceptClose, where handlers may veto it, and SaveGeometryAndDetach stores the geometry and lets
 * go of the frame's drawing objects. The frame and the renderer hold plain pointers to the back
 * buffer, so they must release it before it is replaced or destroyed.
 */
#include "canvas/native/HostWindow.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/AccessibilityInterface.h"
#include "canvas/core/Application.h"
#include "canvas/core/Canvas.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/PresentationDevice.h"
#include "canvas/draw/PresentedDrawContext.h"
#include "canvas/native/PlatformWindowPresenter.h"
#include "canvas/native/VeruzorAruzovFallbackImpl.h"

#include <algorithm>

namespace UI::Native {

namespace {

// Null when there is no application object; LoadGeometry then makes no window and nothing is
// saved.
XqCore::Private::ConfigFileImpl* ApplicationSettings()
{
    Application* application = Application::GetInstance();
    return application ? application->GetConfigFile() : nullptr;
}

NativeWindow ApplicationMainWindow()
{
    Application* application = Application::GetInstance();
    return application ? application->GetMainWindowHandle() : nullptr;
}

} // namespace

// Takes ownership of the given frame, or makes one for the canvas. Settings passed in win over
// those of the application.
HostWindow::HostWindow(Canvas* canvas, const String& name, Frame* frame, XqCore::Private::ConfigFileImpl* settings)
    : Object(name), m_canvas(canvas), m_settings(settings ? settings : ApplicationSettings()),
      m_token(canvas ? canvas->GetUICodeToken() : nullptr), m_frame(frame ? frame : new Frame(canvas))
{
    m_frame->SetHostWindow(this);
}

HostWindow::~HostWindow()
{
    // The frame may belong to another host by now, and that link must stay.
    if (m_frame && m_frame->GetHostWindow() == this)
        m_frame->SetHostWindow(nullptr);
    // The order matters: the frame can refer to the renderer and the back buffer, and the renderer
    // to the back buffer, so each user goes before what it uses.
    m_frame.reset();
    m_menuBar.reset();
    m_renderer.reset();
    m_backBuffer.reset();
}

// Keeps the member and the style in step. Returns whether there is something to apply; force gives
// true even for an unchanged value.
bool HostWindow::StoreTopmost(bool topmost, bool force)
{
    if (m_topmost == topmost && !force)
        return false;
    m_topmost = topmost;
    m_style.topmost = topmost;
    return true;
}

VeruzorAruzov::VeruzorAruzovInterface* HostWindow::GetSmoothAnimationRenderer()
{
    return m_renderer.get();
}

namespace {

// A local static is built on first use, so a factory can be installed during static initialisation
// of another source file.
OpenGLRendererFactory& InstalledOpenGLRendererFactory()
{
    static OpenGLRendererFactory factory;
    return factory;
}

} // namespace

void SetOpenGLRendererFactory(OpenGLRendererFactory factory)
{
    InstalledOpenGLRendererFactory() = std::move(factory);
}

// Replaces the renderer to suit the current window, mode and back buffer. It does not attach the
// frame again, so callers follow it with AttachFrame.
void HostWindow::MakeAnimationRenderer()
{
    // The frame lets go of a renderer it holds before that renderer goes.
    if (m_renderer && m_frame)
        m_frame->AttachToHost(nullptr, nullptr);
    m_renderer.reset();
    // Without a native window, or with a layered one, there is no renderer at all.
    if (!m_native || m_style.layered)
        return;
    if (m_rendererMode == OpenGLRendererMode && InstalledOpenGLRendererFactory())
        m_renderer = InstalledOpenGLRendererFactory()(*this);
    // Reached in OpenGL mode when no factory is installed or the factory returned null, and in
    // software mode directly. Other modes stay without a renderer.
    if (!m_renderer && (m_rendererMode == OpenGLRendererMode || m_rendererMode == SoftwareRendererMode))
        m_renderer = std::make_unique<VeruzorAruzovFallbackImpl>(30.0f, m_backBuffer.get(), this);
}

// A null window is never marked as owned, whatever the caller passes.
void HostWindow::SetNativeWindow(NativeWindow window, bool owned)
{
    m_native = window;
    m_ownsNativeWindow = window && owned;
}

// Destroys the previous buffer, so a renderer or frame that still points to it must be detached
// first.
void HostWindow::SetBackBuffer(std::unique_ptr<DrawContext> backBuffer) { m_backBuffer = std::move(backBuffer); }

void HostWindow::UseMemoryBackBuffer(const String& name)
{
    auto backBuffer = std::make_unique<MemoryDrawContext>(String(name.StdString() + " DrawContext"));
    backBuffer->SetPresenter(std::make_shared<PlatformWindowPresenter>());
    SetBackBuffer(std::move(backBuffer));
}

// Leaves the host without a renderer; MakeAnimationRenderer and AttachFrame have to run again
// afterwards for animation and drawing.
void HostWindow::UsePresentedBackBuffer()
{
    // A renderer draws into the back buffer it was made with: it goes first.
    if (m_renderer && m_frame)
        m_frame->AttachToHost(nullptr, nullptr);
    m_renderer.reset();
    auto backBuffer = std::make_unique<PresentedDrawContext>(String(GetName().StdString() + " Memory DrawContext"),
                                                             GetPlatform().CreatePresentationDevice(), m_native);
    backBuffer->SetPresenter(std::make_shared<PlatformWindowPresenter>());
    SetBackBuffer(std::move(backBuffer));
}

// Without a native window this detaches the frame by passing null for both, and painting is not
// enabled.
void HostWindow::AttachFrame()
{
    if (!m_frame)
        return;
    m_frame->AttachToHost(m_native, m_native ? m_backBuffer.get() : nullptr);
    if (m_native)
        m_frame->EnablePainting();
}

// Does nothing when a native window already exists or the frame is gone. The rectangle and style
// go into members first, because create() receives neither as an argument.
void HostWindow::Create(NativeWindow owner, NativeWindow parent, const String& title, const Rect& rect, bool show,
                        const HostWindowStyle& style, bool fitToMonitor)
{
    if (!m_frame || m_native)
        return;
    m_windowRect = rect;
    m_maximized = false;
    m_style = style;
    if (parent)
        m_style.borderless = true;
    else if (fitToMonitor) {
        const Rect fitted = FitRectToMonitor(m_windowRect, owner);
        // Keeps the requested size and takes only the position from the fitted rectangle. If that
        // starts at 1520 and the request at 1800, the window moves 280 to the left and its width
        // stays.
        m_windowRect = m_keepsSize ? rect.Offset({fitted.left - rect.left, fitted.top - rect.top}) : fitted;
    }
    create(owner, parent, title);
    m_title = title;
    MakeAnimationRenderer();
    AttachFrame();
    // A window that this object does not own is not shown from here.
    if (show && m_ownsNativeWindow)
        Show(true);
    UpdateClientRect();
}

// Like Create for a top-level window, but the rectangle and the maximized state come from the
// settings. The size limits take part in loading, so they must be set before this call.
void HostWindow::LoadGeometry(NativeWindow owner, const String& title, const Rect& defaultRect, bool show,
                              const HostWindowStyle& style, bool positionOnly)
{
    if (!m_frame || !m_settings || m_native)
        return;
    m_style = style;
    const HostWindowGeometry::Loaded loaded = HostWindowGeometry::Load(
        *m_settings, GetGeometryKey(), defaultRect, positionOnly, m_limits, GetDecoration(),
        [owner](const Rect& r) { return FitRectToMonitor(r, owner); });
    m_windowRect = loaded.window;
    m_maximized = loaded.maximized;
    create(owner, nullptr, title);
    m_title = title;
    UpdateClientRect();
    MakeAnimationRenderer();
    AttachFrame();
    // Tells SaveGeometryAndDetach that this window's geometry is to be recorded; windows made by
    // Create do not set it.
    m_geometryManaged = true;
    if (show)
        Show(true);
}

void HostWindow::SaveGeometryAndDetach()
{
    // Sent first, while the frame and native window are still attached for the handlers.
    DetachingSignal.Emit(this);
    if (m_settings) {
        HostWindowGeometry::Closing closing;
        closing.fullScreen = IsFullScreen();
        // In full screen only the flag is recorded, as the current rectangle is not the one to
        // restore.
        if (m_geometryManaged && !closing.fullScreen) {
            closing.normal = GetNormalRect();
            closing.client = {m_clientRect.Width(), m_clientRect.Height()};
            closing.dpi = GetWindowDpi(m_native);
            closing.maximized = IsMaximized();
        }
        HostWindowGeometry::Save(*m_settings, GetGeometryKey(), m_geometryManaged, closing, GetDecoration());
    }
    RevokeDropTarget();
    // Detaching the application's main window ends its message loop.
    if (m_native && m_native == ApplicationMainWindow())
        GetPlatformSupport()->PostQuitMessage(0);
    m_visible = false;
    // Lets RequestClose work again, since it ignores calls while this flag is set.
    m_closing = false;
    if (m_frame)
        m_frame->AttachToHost(nullptr, nullptr);
}

void HostWindow::SetFrame(Frame* frame)
{
    // Resetting the pointer to the frame it already owns would delete that frame and keep a
    // dangling pointer.
    if (frame == m_frame.get())
        return;
    m_frame.reset(frame);
    if (!m_frame)
        return;
    m_frame->SetHostWindow(this);
    AttachFrame();
    if (m_native)
        UpdateClientRect();
}

// Makes the menu bar on first use, so a mere query can change the window's layout. If none can be
// made the result is null and the next call tries again.
Menu* HostWindow::GetMenuBar()
{
    if (!m_frame)
        return nullptr;
    if (!m_menuBar) {
        m_menuBar = PlatformSupport::CreateMenu();
        if (!m_menuBar)
            return nullptr;
        AttachMenuBar(m_menuBar.get());
        UpdateClientRect();
        // Set only after attaching, so a rebuild of accelerators during AttachMenuBar finds no
        // owner and does not reach back into this window.
        m_menuBar->SetOwner(this);
        // The menu bar may have taken space from the client area, which can now be below the
        // minimum.
        applyMinimumSize();
    }
    return m_menuBar.get();
}

void HostWindow::SetClientSize(Size size)
{
    if (!m_native || (m_clientRect.Width() == size.width && m_clientRect.Height() == size.height))
        return;
    // Rectangles are given as left, right, top, bottom with inclusive edges: 800 by 600 becomes
    // {0, 799, 0, 599}. The top left corner of the window stays where it is.
    const Rect outer = PlatformSupport::GetWindowRectForClientRect({0, size.width - 1, 0, size.height - 1},
                                                                   m_menuBar != nullptr, m_style, m_native);
    SetWindowRect(m_windowRect.left, m_windowRect.top, outer.Width(), outer.Height());
}

// Replaces all four limits, an empty one meaning no limit. Nothing is resized here; listeners to
// the signal react.
void HostWindow::SetSizeLimits(std::optional<int> minWidth, std::optional<int> minHeight, std::optional<int> maxWidth,
                               std::optional<int> maxHeight)
{
    m_limits = {minWidth, minHeight, maxWidth, maxHeight};
    SizeLimitsChangedSignal.Emit();
}

void HostWindow::applyMinimumSize()
{
    // SetWindowRect below can lead back here through a size change, and the flag stops that
    // recursion.
    if (m_applyingSizeLimits)
        return;
    // A maximum alone does not trigger a resize here.
    if (!m_limits.minWidth && !m_limits.minHeight)
        return;
    // Clears the flag on each way out of the function, including the early return below.
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(m_applyingSizeLimits);
    const Rect clamped = HostWindowGeometry::ClampClientRect(m_clientRect, m_limits);
    if (clamped == m_clientRect)
        return;
    // At 96 DPI: the limits are logical.
    const Rect outer = PlatformSupport::GetWindowRectForClientRect(clamped, m_menuBar != nullptr, m_style, nullptr);
    SetWindowRect(m_windowRect.left, m_windowRect.top, outer.Width(), outer.Height());
}

// Also turns posting off, so SetKeyForwardingTarget must come after this call if keys are to be
// posted.
void HostWindow::SetKeyForwardingDepth(unsigned depth)
{
    m_keyForwardingDepth = depth;
    m_postForwardedKeys = false;
}

void HostWindow::SetKeyForwardingTarget(NativeWindow target, bool post)
{
    m_keyForwardingTarget = target;
    m_postForwardedKeys = post;
}

unsigned HostWindow::GetHeldModifiers() const
{
    unsigned held = 0;
    if (PlatformSupport::IsControlKeyDown())
        held |= ControlModifier;
    if (PlatformSupport::IsShiftKeyDown())
        held |= ShiftModifier;
    if (PlatformSupport::IsAltKeyDown())
        held |= AltModifier;
    return held;
}

bool HostWindow::IsCapsLockOn() const
{
    return PlatformSupport::IsCapsLockOn();
}

Point HostWindow::GetScreenOrigin() const
{
    return m_frame ? PlatformSupport::GetFrameScreenOrigin(*m_frame) : Point{};
}

bool HostWindow::IsMouseOver()
{
    if (!m_frame)
        return false;
    const auto screen = GetScreenPointerPosition();
    // Another window lying over this one at that point makes the result false.
    return screen && m_native && PlatformSupport::GetNativeWindowAtPoint(*screen) == m_native;
}

// Asks the listeners whether the window may close. True leaves m_closing set for the teardown that
// follows; a veto clears it, so a later request is heard.
bool HostWindow::AcceptClose()
{
    m_closeVetoed = false;
    // Set before the signal, so a handler that calls RequestClose does not start a second round.
    m_closing = true;
    CloseRequestedSignal.Emit();
    if (m_closeVetoed) {
        m_closeVetoed = false;
        m_closing = false;
        return false;
    }
    ClosingSignal.Emit(this);
    return true;
}

// Turns a close request into hiding: the veto makes AcceptClose return false, so RequestClose does
// not destroy the window.
void HostWindow::HideOnClose()
{
    CloseRequestedSignal.Connect(*this, [this] {
        CancelClose();
        Hide();
    });
}

void HostWindow::NativeWindowDestroyed()
{
    Destroy(false);
    DestroyedSignal.Emit(this);
    // Cleared last, so Destroy and the signal's handlers still see the handle.
    m_native = nullptr;
    m_ownsNativeWindow = false;
}

void HostWindow::RequestClose()
{
    if (!m_native || m_closing)
        return;
    if (AcceptClose())
        Destroy(true);
}

std::optional<Point> HostWindow::GetPointerPosition() const
{
    // An unknown cursor position gives no value instead of a point made up from nothing.
    if (!m_frame || !m_native || !GetPlatform().GetCursorScreenPosition())
        return std::nullopt;
    return GetPlatform().GetMousePositionInFrame(*m_frame);
}

std::optional<Point> HostWindow::GetScreenPointerPosition() const { return GetPlatform().GetCursorScreenPosition(); }

bool HostWindow::IsForegroundAt(Point screen) const
{
    return IsActive() && GetPlatform().GetNativeWindowAtPoint(screen) == m_native;
}

void HostWindow::ReportViewable(bool viewable)
{
    if (viewable == m_reportedViewable)
        return;
    // Stored before the call, so a nested report from the handler is compared with the new state.
    m_reportedViewable = viewable;
    // A copy: the handler may replace itself.
    if (ViewableHandler handler = m_viewableHandler)
        handler(viewable);
}

void HostWindow::SetMessageHandler(PlainMessageHandler handler, void* context, std::vector<unsigned> messages)
{
    // A null function must become an empty handler; wrapped in the lambda it would look callable
    // and RunMessageHandler would call through null. The context is kept as a plain pointer and
    // must outlive the handler.
    if (!handler) {
        SetMessageHandler(MessageHandler(), std::move(messages));
        return;
    }
    SetMessageHandler([handler, context](std::uint32_t w, std::intptr_t l) { return handler(context, w, l); },
                      std::move(messages));
}

void HostWindow::SetMessageHandler(MessageHandler handler, std::vector<unsigned> messages)
{
    m_handler = std::move(handler);
    m_handledMessages = std::move(messages);
}

// No value means that the message was not handled, which differs from a handled message with
// result 0. The handler is not told the message number.
std::optional<std::intptr_t> HostWindow::RunMessageHandler(unsigned message, std::uint32_t wParam,
                                                           std::intptr_t lParam)
{
    if (!m_handler || std::find(m_handledMessages.begin(), m_handledMessages.end(), message) == m_handledMessages.end())
        return std::nullopt;
    return m_handler(wParam, lParam);
}

// Holds back further update messages while one is pending, but posts again once the interval has
// passed, so a lost message cannot stop updates for good.
void HostWindow::PostUpdateMessage(PlatformSupportFactoryImpl& platform)
{
    if (!m_native)
        return;
    const std::uint64_t now = platform.GetTickCount();
    if (m_updatePending && now - m_updatePosted < kUpdateRepostIntervalMs)
        return;
    // A failed post leaves the state unchanged, so it does not hold back the next call.
    if (platform.PostWindowMessage(m_native, UpdateMessage, 0, 0)) {
        m_updatePending = true;
        m_updatePosted = now;
    }
}

void HostWindow::ProcessAddedAccessibilityNodes()
{
    if (m_frame)
        if (AccessibilityServerRoot* root = m_frame->FindAccessibilityRoot())
            root->ProcessAddedWindows();
}

void Menu::AcceleratorsRebuilt()
{
    // No owner is set while GetMenuBar is still attaching the menu.
    if (!m_owner)
        return;
    // Must come first, because applyMinimumSize measures the client rectangle that this refreshes.
    m_owner->UpdateClientRect();
    m_owner->applyMinimumSize();
}

} // namespace UI::Native
