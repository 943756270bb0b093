#pragma once

#include "canvas/core/Frame.h"
#include "canvas/native/HostWindow.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace UI::Native {

class HostWindowDropTarget;
class PlatformSupportFactoryX11;

// A host window as an X11 window: a top-level window with the properties window managers read, an
// override-redirect window for borderless pop-ups, or a child of a foreign parent window (a plug-in
// editor inside its host). The X window is the client area, so outer and client rectangles are
// the same; a window manager's frame lies outside (a top-level window asks for static gravity, so
// its position is always the client area's on the root; the frame's extents are read). Events of
// the window arrive through the platform's dispatch and become frame input in logical units. UI
// thread only.
class HostWindowX11 : public HostWindow {
public:
    HostWindowX11(PlatformSupportFactoryX11& platform, Canvas* canvas, const String& name, Frame* frame,
                  XqCore::Private::ConfigFileImpl* settings);
    ~HostWindowX11() override;

    std::uint32_t GetWindowId() const { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetHandle())); }
    // Text that typed keys produced, in UTF-8, after the key-down that made it.
    Signal<String> TextInputSignal;
    // A layered window has an alpha channel (depth 32) when the server offers one.
    bool HasAlpha() const { return m_alpha; }
    // A disabled window drops pointer and key input (a modal box is up).
    bool IsInputEnabled() const { return m_inputEnabled; }
    void SetInputEnabled(bool enabled) { m_inputEnabled = enabled; }
    // Makes a borderless top-level window bypass the window manager; before Create.
    void SetOverrideRedirect(bool value) { m_overrideRedirect = value; }

    // One event of this window (an xcb event), from the platform's dispatch.
    void HandleEvent(const void* event);
    // The platform's frame: paints what the frame invalidated, unless the window shows nothing
    // (unmapped, inside an unmapped window, or wholly covered), in which case the paint waits
    // until it shows again.
    void PaintFrame();
    // Without frames from the timers, the update goes out as a posted message.
    void PostFrameFallback();
    // Whether the window was showing when last looked at (at most kViewableCheckMs ago while it
    // paints).
    bool IsShowing() const { return !m_hidden && !m_covered; }
    static constexpr std::uint64_t kViewableCheckMs = 250;
    // The foreign parent's X window (0 for a top level) and its new size in physical pixels, from
    // the platform's dispatch: the window is cut to it, and grows back to what was asked of it.
    std::uint32_t GetParentId() const { return m_parent; }
    void ParentResized(int width, int height);
    // Whether `window` is a foreign ancestor (the parent and those above it, not the root), whose
    // map state this window follows: a host hides its editor by unmapping a window above it, which
    // tells this window nothing. `type` is the ancestor's map, unmap or reparent event.
    bool WatchesAncestor(std::uint32_t window) const;
    void AncestorChanged(std::uint8_t type);
    std::intptr_t HandleMessage(unsigned message, std::uint32_t wParam, std::intptr_t lParam);

    // UI::HostWindow
    bool IsActive() const override;
    void SetSystemCursor(const Cursor* cursor) override;
    void TakeCapture() override;
    void ReleaseCapture() override;
    void TakeKeyboardFocus() override { SetFocus(); }
    void ReleaseKeyboardFocus() override;
    bool IsPointerOverWindow() const override { return m_pointerInside; }
    void ResetPendingUpdate() override { UpdateMessageHandled(); }
    void RequestUpdate() override;
    void SetAcceptedDropTypes(const std::set<String>& types) override { SetDropFormats(types); }
    unsigned GetHeldModifiers() const override;
    Point GetScreenOrigin() const override;

    void Close() override;
    String GetFrameTitle() override { return {}; }
    void SetTitle(const String& title, bool modified) override;
    void SetResizable(bool resizable, bool force) override;
    void SetTopmost(bool topmost, bool force) override;
    Point GetContentOffset() override { return {}; }
    void SetWindowRect(int x, int y, int width, int height) override;
    Rect GetContainerRect() override;
    Rect GetNormalRect() override { return GetWindowRect(); }
    FrameExtents GetFrameExtents() override;
    Point GetClientOrigin() override;
    Point GetTopLevelClientOrigin() override { return GetClientOrigin(); }
    void SetMaximized(bool maximized) override;
    void Minimize() override;
    void Restore() override;
    bool IsMinimized() override;
    // Hidden, minimised (unmapped), inside a window that is not shown, or wholly covered, as the
    // window last learnt it; asks the server nothing.
    bool IsObscured() override { return !IsVisible() || !IsShowing(); }
    bool IsHidingFrame() const override { return !IsShowing(); }
    bool IsInMinimizedWindow() override;
    void Show(bool activate) override;
    void Hide() override;
    void BringToTop(bool showFirst, bool activate) override;
    void SendToBottom(bool showFirst, bool activate) override;
    // Announces the window as a drop target for files (drag-and-drop protocol version 5).
    void EnableFileDrop() override;
    // The named formats the canvas windows accept, and "FilePaths" while file drops are on.
    void SetDropFormats(std::set<String> formats) override;
    bool HasFocus() override { return m_focused; }
    void SetFocus() override;
    void Destroy(bool destroyNative) override;
    void UpdateWindowRect() override;
    void UpdateClientRect() override;
    void RevokeDropTarget() override;
    // A physical screen point in the frame's logical coordinates; none when the window is gone.
    std::optional<Point> RootToFrame(Point root);
    // The DPI the window draws at; 0 before it exists and without DPI scaling.
    int GetDpi() const { return m_dpi; }

protected:
    PlatformSupportFactoryImpl& GetPlatform() const override;
    void create(NativeWindow owner, NativeWindow parent, const String& title) override;
    void AttachMenuBar(Menu*) override {}

private:
    void SetProperties(std::uint32_t owner, const String& title);
    void SetSizeHints();
    void SetWindowState(const char* state, bool on);
    void SetStringProperty(const char* property, const char* type, const std::string& value);
    void HandlePointer(int kind, Point physical, std::uint16_t state, float wheelX, float wheelY);
    void HandleKey(bool down, std::uint8_t keycode, std::uint16_t state, const void* event);
    // A key this window's frame left, handed at once to the frame of a window of this process
    // that is the forwarding target when keys are sent rather than posted.
    bool SendKeyToOwnWindow(KeyboardMessage message, unsigned key, const std::string& text, unsigned modifiers,
                            bool repeat);
    void ForwardKey(const void* event);
    void HandleResize(int x, int y, int width, int height);
    // The window's position on the root in pixels; `x`, `y` when it is not inside a window
    // manager's frame (they are then the root position already).
    Point RootPosition(int x, int y);
    // Reads _NET_FRAME_EXTENTS; once the window has been placed, moves it so that its frame lies
    // on the monitor it is on.
    void UpdateFrameExtents();
    void PlaceFrame();
    void KeepFrameOnMonitor();
    // `logical` cut to the parent's size, when the window has a foreign parent.
    Rect FitToParent(const Rect& logical) const;
    void ApplyWindowRect(const Rect& logical);
    // Asks for the structure events of every foreign ancestor, as they are now.
    void WatchAncestors();
    // Whether the server has the window viewable now (a round trip).
    bool IsViewableOnServer() const;
    bool IsIconicOnServer(std::uint32_t window) const;
    // The window shows (again): a paint that waited is scheduled.
    void Reveal();
    // Tells the frame when IsShowing changed since it last heard.
    void ReportShowing();
    Rect PhysicalToLogical(int x, int y, int width, int height) const;
    // Takes the DPI windows draw at (the platform's); on a change, keeps the logical size (the
    // window is resized to it at the new scale). False when the DPI stayed.
    bool FollowDrawingDpi(int x, int y);
    float Scale() const;
    HostWindowDropTarget& DropTarget();
    // XdndAware while the drop target accepts anything.
    void UpdateDropAwareness();

    PlatformSupportFactoryX11& m_platform;
    std::uint32_t m_parent = 0;
    std::vector<std::uint32_t> m_ancestors;
    std::optional<std::pair<int, int>> m_parentSize;
    // The rectangle last asked for, which the parent's size may cut.
    std::optional<Rect> m_askedRect;
    int m_dpi = 0;
    int m_fixedDpi = 0;
    bool m_overrideRedirect = false;
    bool m_fileDrop = false;
    bool m_focused = false;
    bool m_pointerInside = false;
    bool m_mapped = false;
    // WM_STATE's iconic state as last read; read again after the property changes.
    std::optional<bool> m_iconic;
    std::uint32_t m_iconicWindow = 0; // the window it was read for
    // Not viewable when last asked, or wholly covered by another window.
    bool m_hidden = false;
    bool m_covered = false;
    // IsShowing as the frame last learnt it.
    bool m_reportedShowing = true;
    // A paint waits for the window to show.
    bool m_framePending = false;
    std::uint64_t m_viewableCheckedAt = 0;
    bool m_alpha = false;
    bool m_inputEnabled = true;
    bool m_activating = false;
    // The frame a window manager reparented the window into; 0 while its parent is the root.
    std::uint32_t m_managerFrame = 0;
    // The frame's extents in pixels (left, right, top, bottom), as the window manager states them.
    int m_frameExtents[4] = {};
    bool m_framePlaced = false;
    // The last press, for telling double clicks: button, server time, physical point.
    int m_lastButton = 0;
    std::uint32_t m_lastPressTime = 0;
    Point m_lastPressPoint;
    std::uint32_t m_keysDown[8] = {};
    std::unique_ptr<HostWindowDropTarget> m_dropTarget; // made on first need
};

} // namespace UI::Native
