#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Frame.h"
#include "canvas/native/HostWindowGeometry.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/native/PlatformSupport.h"
#include "controller/CanvasUICodeToken.h"
#include "controller/Object.h"
#include "controller/Signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace XqCore::Private {
class ConfigFileImpl;
}

namespace VeruzorAruzov {
class VeruzorAruzovInterface;
}

namespace UI {
class Canvas;
class DrawContext;
} // namespace UI

namespace UI::Native {

class Menu;

// The messages host windows post to themselves.
enum HostWindowMessage : unsigned {
    UpdateMessage = 0xC001,
    CloseHostWindowMessage = 0xC002,
    AccessibilityNodeAddedMessage = 0xC003,
};

// How a host window's animations are rendered.
enum class SmoothAnimationMode { OpenGL = 0, None = 1, Software = 2 };

// The platform-neutral side of one native window showing one frame. It owns the frame, the frame's
// back buffer and an optional menu bar, keeps the window's logical geometry and style, restores and
// saves its geometry in the settings store and keeps its client size within limits. Every native
// operation is virtual; each platform completes the class. All geometry here is logical.
// UI thread only; callers outside the window's own message handling hold the UI code token.
class HostWindow;

// Makes the OpenGL animation renderer of a host window, or nothing when that window gets none.
using OpenGLRendererFactory =
    std::function<std::unique_ptr<VeruzorAruzov::VeruzorAruzovInterface>(HostWindow& host)>;
// UI thread, at start-up, by the layer that has an OpenGL renderer; an empty factory removes it.
void SetOpenGLRendererFactory(OpenGLRendererFactory factory);

class HostWindow : public Object, public UI::HostWindow {
public:
    using String = XqCore::Private::String;
    // A window message the owner handles itself: wParam, lParam -> result.
    using MessageHandler = std::function<std::intptr_t(std::uint32_t wParam, std::intptr_t lParam)>;
    using PlainMessageHandler = std::intptr_t (*)(void* context, std::uint32_t wParam, std::intptr_t lParam);

    // Takes `frame` (makes one named "<name> Frame" when null). Without `settings` the program's
    // application store is used; without either nothing is restored or saved. The canvas's UI code
    // token is copied. No native window exists yet.
    HostWindow(Canvas* canvas, const String& name, Frame* frame, XqCore::Private::ConfigFileImpl* settings);
    ~HostWindow() override;

    // The host is leaving its native window, before its geometry is saved.
    Signal<HostWindow*> DetachingSignal;
    // A close was asked for; a slot may call CancelClose.
    Signal<> CloseRequestedSignal;
    Signal<HostWindow*> ClosingSignal;
    Signal<HostWindow*> DestroyedSignal;
    Signal<> ActivatedSignal;
    Signal<> DeactivatedSignal;
    Signal<> MoveSizeEndedSignal;
    Signal<std::vector<String>> FilesDroppedSignal;
    // Logical point in the client area.
    Signal<Point> FileDragOverSignal;
    Signal<> FileDragLeftSignal;
    Signal<> SizeLimitsChangedSignal;

    // Makes the native window at `rect` (outer, logical) and attaches the frame. A child of
    // `parent` is always borderless; a top-level window is fitted to the owner's monitor when asked
    // (moved only, when the window keeps its size). Ignored without a frame or when a native
    // window exists.
    void Create(NativeWindow owner, NativeWindow parent, const String& title, const Rect& rect, bool show,
                const HostWindowStyle& style, bool fitToMonitor);
    // Like Create for a top-level window, at the geometry saved under the host's name (only its
    // position with `positionOnly`) or `defaultRect`; the window's geometry is saved when it goes.
    // Ignored without a frame or settings store, or when a native window exists.
    void LoadGeometry(NativeWindow owner, const String& title, const Rect& defaultRect, bool show,
                      const HostWindowStyle& style, bool positionOnly);
    // Saves the geometry when managed and lets go of the native window.
    void SaveGeometryAndDetach();
    // The settings name of the geometry: the host's name unless another is set.
    void SetGeometryKey(String key) { m_geometryKey = std::move(key); }
    String GetGeometryKey() const { return m_geometryKey.IsEmpty() ? GetName() : m_geometryKey; }

    Frame* GetFrame() const { return m_frame.get(); }
    // Deletes the previous frame and attaches the new one to the current native window.
    void SetFrame(Frame* frame);
    // Made on first use; null without a frame.
    Menu* GetMenuBar();
    bool HasMenuBar() const { return m_menuBar != nullptr; }
    DrawContext* GetBackBuffer() const { return m_backBuffer.get(); }

    // Resizes the outer window so that its client area has `size`, keeping its position.
    void SetClientSize(Size size);
    void SetSizeLimits(std::optional<int> minWidth, std::optional<int> minHeight, std::optional<int> maxWidth,
                       std::optional<int> maxHeight);
    std::optional<int> GetMinimumWidth() const { return m_limits.minWidth; }
    std::optional<int> GetMinimumHeight() const { return m_limits.minHeight; }
    const SizeLimits& GetSizeLimits() const { return m_limits; }

    // Unhandled keys go to the native window `depth` parents up (0: none), or to `target`.
    void SetKeyForwardingDepth(unsigned depth);
    void SetKeyForwardingTarget(NativeWindow target, bool post);
    unsigned GetKeyForwardingDepth() const { return m_keyForwardingDepth; }
    NativeWindow GetKeyForwardingTarget() const { return m_keyForwardingTarget; }
    bool PostsForwardedKeys() const { return m_postForwardedKeys; }

    // A window that keeps its size is only moved when it is fitted to its monitor.
    void SetKeepsSize(bool keepsSize) { m_keepsSize = keepsSize; }
    bool KeepsSize() const { return m_keepsSize; }

    // A slot of CloseRequestedSignal.
    void CancelClose() { m_closeVetoed = true; }
    // From now on a close request only hides the window: its owner decides when it goes.
    void HideOnClose();

    const std::shared_ptr<CanvasUICodeToken>& GetUICodeToken() const { return m_token; }
    Canvas* GetCanvas() const { return m_canvas; }
    XqCore::Private::ConfigFileImpl* GetSettings() const { return m_settings; }
    const Rect& GetWindowRect() const { return m_windowRect; }
    const Rect& GetClientRect() const { return m_clientRect; }
    const HostWindowStyle& GetStyle() const { return m_style; }
    const String& GetTitle() const { return m_title; }
    bool IsVisible() const { return m_visible; }
    bool IsClosing() const { return m_closing; }
    bool IsGeometryManaged() const { return m_geometryManaged; }
    bool OwnsNativeWindow() const { return m_ownsNativeWindow; }
    SmoothAnimationMode GetSmoothAnimationMode() const { return m_smoothAnimationMode; }
    void SetSmoothAnimationMode(SmoothAnimationMode mode) { m_smoothAnimationMode = mode; }

    // UI::HostWindow
    void* GetHandle() const override { return m_native; }
    // The pointer through the host's platform services.
    std::optional<Point> GetPointerPosition() const override;
    std::optional<Point> GetScreenPointerPosition() const override;
    bool IsForegroundAt(Point screen) const override;
    float GetScaleFactor() const override { return m_backingScale; }
    // From the platform services.
    unsigned GetHeldModifiers() const override;
    bool IsCapsLockOn() const override;
    Point GetScreenOrigin() const override;
    bool IsPointerOverWindow() const override { return const_cast<HostWindow*>(this)->IsMouseOver(); }
    void DidInvalidate(const Rect& rect) override { InvalidateNativeRect(rect); }

    virtual void Close() = 0;
    // Which animation renderer the window gets when it is created: the OpenGL renderer with the
    // software compositor behind it, none (the default), or the software compositor only. The
    // first mode asks the installed OpenGL factory and keeps the software compositor when there is
    // none or it makes nothing. Set before Create; layered windows get neither.
    enum RendererMode : int { OpenGLRendererMode = 0, NoRendererMode = 1, SoftwareRendererMode = 2 };
    void SetRendererMode(int mode) { m_rendererMode = mode; }
    int GetRendererMode() const { return m_rendererMode; }
    bool IsTopmost() const { return m_topmost; }
    virtual VeruzorAruzov::VeruzorAruzovInterface* GetSmoothAnimationRenderer();
    VeruzorAruzov::VeruzorAruzovInterface* GetAnimationRenderer() const override
    {
        return const_cast<HostWindow*>(this)->GetSmoothAnimationRenderer();
    }
    // Whether this host's native window is the one under the pointer.
    virtual bool IsMouseOver();
    // A close as if the user asked for it: vetoable, then carried out; once.
    virtual void RequestClose();
    virtual void InvalidateNativeRect(const Rect&) {}
    virtual String GetFrameTitle() = 0;
    virtual void SetTitle(const String& title, bool modified) = 0;
    // Platform attributes, flags and states no window of this system sets; without effect here.
    virtual void SetNativeAttribute(int, std::intptr_t) {}
    virtual void SetNativeFlag(bool) {}
    virtual void SetResizable(bool resizable, bool force) = 0;
    virtual void SetTopmost(bool topmost, bool force) = 0;
    virtual Point GetContentOffset() = 0;
    // Outer rectangle, logical: screen coordinates, or relative to the parent for a child.
    virtual void SetWindowRect(int x, int y, int width, int height) = 0;
    virtual Rect GetContainerRect() = 0;
    // The restored outer rectangle, also while maximized.
    virtual Rect GetNormalRect() = 0;
    // What a window manager's frame adds on each side of a top-level window, logical; nothing
    // without one.
    struct FrameExtents {
        int left = 0, right = 0, top = 0, bottom = 0;
    };
    virtual FrameExtents GetFrameExtents() { return {}; }
    virtual Point GetClientOrigin() = 0;
    virtual Point GetTopLevelClientOrigin() = 0;
    virtual bool IsMaximized() { return m_maximized; }
    virtual void SetMaximized(bool maximized) = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    virtual bool IsMinimized() = 0;
    virtual bool IsObscured() = 0;
    virtual void SetNativeState(int, std::intptr_t) {}
    virtual bool IsFullScreen() { return false; }
    virtual void Show(bool activate) = 0;
    virtual void Hide() = 0;
    virtual void BringToTop(bool showFirst, bool activate) = 0;
    virtual void SendToBottom(bool showFirst, bool activate) = 0;
    // The owner's handler takes the listed messages before the host does.
    virtual void SetMessageHandler(PlainMessageHandler handler, void* context, std::vector<unsigned> messages);
    virtual void SetMessageHandler(MessageHandler handler, std::vector<unsigned> messages);
    // Told when the window stops or starts being viewable at all (its host unmapped it or a window
    // above it, or mapped them again), not when other windows cover it; also while it has no frame.
    // UI thread, from inside the window's event handling.
    using ViewableHandler = std::function<void(bool viewable)>;
    void SetViewableHandler(ViewableHandler handler) { m_viewableHandler = std::move(handler); }
    // What the handler was told last (viewable until told otherwise).
    bool IsReportedViewable() const { return m_reportedViewable; }
    // Whether a top-level window it lies in is minimized, which hides it without closing it.
    virtual bool IsInMinimizedWindow() { return false; }
    virtual void EnableFileDrop() = 0;
    virtual void SetDropFormats(std::set<String> formats) = 0;
    // Tool-tip hosts never take the focus.
    virtual void SetTakesFocus(bool takesFocus) { m_takesFocus = takesFocus; }
    virtual bool TakesFocus() { return m_takesFocus; }
    virtual bool HasFocus() = 0;
    virtual void SetFocus() = 0;
    // Ends the native window; its end runs the host's detachment.
    virtual void Destroy(bool destroyNative) = 0;
    virtual void UpdateWindowRect() = 0;
    // Re-reads the client size and gives it to the frame.
    virtual void UpdateClientRect() = 0;
    virtual void RevokeDropTarget() = 0;

protected:
    friend class Menu;

    // Makes the native window; afterwards GetHandle is set (a failure leaves it null).
    virtual void create(NativeWindow owner, NativeWindow parent, const String& title) = 0;
    // Shows the menu's bar in the native window.
    virtual void AttachMenuBar(Menu* menu) = 0;
    // Raises the client size to the minimums and lowers it to the maximums, once at a time.
    void applyMinimumSize();

    // The services that made this host.
    virtual PlatformSupportFactoryImpl& GetPlatform() const = 0;
    // For the platform side.
    void SetNativeWindow(NativeWindow window, bool owned);
    void SetBackBuffer(std::unique_ptr<DrawContext> backBuffer);
    // A memory back buffer that presents through the platform services, named after the window.
    void UseMemoryBackBuffer(const String& name);
    // A back buffer that the platform's presentation device shows, for the native window made
    // just now; without a device it presents as the memory one. Replaces the back buffer.
    void UsePresentedBackBuffer();
    void StoreWindowRect(const Rect& rect) { m_windowRect = rect; }
    void StoreClientRect(const Rect& rect) { m_clientRect = rect; }
    void StoreStyle(const HostWindowStyle& style) { m_style = style; }
    // Records the always-on-top state, in the style too; false when it was so already (unless forced).
    bool StoreTopmost(bool topmost, bool force);
    void StoreTitle(const String& title) { m_title = title; }
    void StoreMaximized(bool maximized) { m_maximized = maximized; }
    void StoreVisible(bool visible) { m_visible = visible; }
    void StoreBackingScale(float scale) { m_backingScale = scale; }
    // Runs the close sequence: vetoable request, then ClosingSignal. False when vetoed.
    bool AcceptClose();
    // What the platform runs when the native window ends.
    void NativeWindowDestroyed();
    // Frame attachment to the current native window and back buffer (null, null detaches).
    void AttachFrame();
    // The renderer the mode asks for, made after the native window exists.
    void MakeAnimationRenderer();
    HostWindowGeometry::Decoration GetDecoration() const { return {m_menuBar != nullptr, m_style}; }
    // The owner's handler's answer when it takes the message.
    std::optional<std::intptr_t> RunMessageHandler(unsigned message, std::uint32_t wParam, std::intptr_t lParam);
    // Posts the update message through `platform` unless one is pending and younger than
    // kUpdateRepostIntervalMs; UpdateMessageHandled ends the pending state.
    void PostUpdateMessage(PlatformSupportFactoryImpl& platform);
    void UpdateMessageHandled() { m_updatePending = false; }
    // Tells an existing accessibility tree of the frame about windows added since.
    void ProcessAddedAccessibilityNodes();
    // For the platform side, whenever viewability may have changed: runs the viewable handler
    // when it did.
    void ReportViewable(bool viewable);

public:
    // The update message stays pending (and a new request posts nothing) until it is handled or
    // this long has passed.
    static constexpr std::uint64_t kUpdateRepostIntervalMs = 3000;

private:
    Canvas* m_canvas;
    XqCore::Private::ConfigFileImpl* m_settings;
    std::shared_ptr<CanvasUICodeToken> m_token;
    bool m_ownsNativeWindow = false;
    NativeWindow m_native = nullptr;
    bool m_closing = false;
    bool m_closeVetoed = false;
    bool m_applyingSizeLimits = false;
    std::unique_ptr<DrawContext> m_backBuffer;
    int m_rendererMode = NoRendererMode;
    // Composites into m_backBuffer; declared after it so that it goes first.
    std::unique_ptr<VeruzorAruzov::VeruzorAruzovInterface> m_renderer;
    std::unique_ptr<Menu> m_menuBar;
    std::unique_ptr<Frame> m_frame;
    bool m_visible = false;
    bool m_topmost = false;
    bool m_maximized = false;
    bool m_geometryManaged = false;
    String m_geometryKey;
    HostWindowStyle m_style;
    Rect m_windowRect;
    Rect m_clientRect;
    bool m_takesFocus = true;
    bool m_keepsSize = false;
    unsigned m_keyForwardingDepth = 0;
    NativeWindow m_keyForwardingTarget = nullptr;
    bool m_postForwardedKeys = false;
    SmoothAnimationMode m_smoothAnimationMode = SmoothAnimationMode::OpenGL;
    String m_title;
    float m_backingScale = 1.0f;
    SizeLimits m_limits;
    MessageHandler m_handler;
    std::vector<unsigned> m_handledMessages;
    bool m_updatePending = false;
    std::uint64_t m_updatePosted = 0;
    ViewableHandler m_viewableHandler;
    bool m_reportedViewable = true;
};

} // namespace UI::Native
