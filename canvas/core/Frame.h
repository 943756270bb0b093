#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/CommandInvocation.h"
#include "canvas/draw/Geometry.h"
#include "controller/KeyValueCoding.h"
#include "controller/Signal.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace UI {

class Canvas;
class Cursor;
class CustomOpenGLWindowBase;
namespace Native {
class AccessibilityServerRoot;
}
class DrawContext;
class Window;

// The native window a frame lives in, as far as windows need it. The X11 and headless platform
// layers implement it. UI thread.
class HostWindow {
public:
    virtual ~HostWindow() = default;
    virtual void* GetHandle() const = 0;
    virtual float GetScaleFactor() const = 0;
    virtual bool IsActive() const = 0;
    // The pointer relative to the frame; empty when the query fails.
    virtual std::optional<Point> GetPointerPosition() const = 0;
    virtual std::optional<Point> GetScreenPointerPosition() const = 0;
    // The host is the foreground window and the window under the screen point.
    virtual bool IsForegroundAt(Point screen) const = 0;
    // Null shows the arrow.
    virtual void SetSystemCursor(const Cursor* cursor) = 0;
    virtual void ReleaseCapture() = 0;
    virtual void RequestUpdate() = 0;
    virtual void SetAcceptedDropTypes(const std::set<XqCore::Private::String>& types) = 0;
};

// Told when windows enter and leave a frame (the live design mode).
class FrameDesignObserver {
public:
    virtual ~FrameDesignObserver() = default;
    virtual void WindowCreated(Window* window) = 0;
    virtual void WindowAttached(Window* window) = 0;
    virtual void WindowDetached(Window* window) = 0;
};

// The root of the window tree of one host window: top-level windows, focus, mouse capture, the
// windows under the pointer, the dirty region and painting. Key paths of the windows' bindings are
// looked up in it. UI thread only; nothing locks.
class Frame : public Controller::KeyValueCodingMap {
public:
    using String = XqCore::Private::String;

    explicit Frame(Canvas* canvas, HostWindow* host = nullptr);
    ~Frame() override;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    Canvas* GetCanvas() const { return m_canvas; }
    HostWindow* GetHostWindow() const { return m_host; }
    // The host that shows the frame sets itself here.
    void SetHostWindow(HostWindow* host) { m_host = host; }
    // (Re)binds the frame to its host's native window and back buffer, (null, null) when that
    // window ends. The whole frame is dirty afterwards.
    void AttachToHost(void* handle, DrawContext* backBuffer);
    void* GetHostWindowHandle() const { return m_host ? m_host->GetHandle() : nullptr; }
    float GetScaleFactor() const { return m_host ? m_host->GetScaleFactor() : 1.0f; }
    bool IsBeingDestroyed() const { return m_beingDestroyed; }

    // Counted: a frame takes no input while any block holds (native prompts over it).
    void BlockInput() { ++m_inputBlocks; }
    // The blocks left.
    int UnblockInput()
    {
        if (m_inputBlocks > 0)
            --m_inputBlocks;
        return m_inputBlocks;
    }
    bool IsInputBlocked() const { return m_inputBlocks > 0; }

    // Invalidations are clipped to it; an empty size clips nothing.
    void SetSize(Size size) { m_size = size; }
    Size GetSize() const { return m_size; }

    Point GetPaintOffset() const { return m_paintOffset; }
    void SetPaintOffset(Point offset) { m_paintOffset = offset; }

    std::uint32_t GetStandardColor(std::size_t index) const { return m_standardColors.at(index); }
    void SetStandardColor(std::size_t index, std::uint32_t argb) { m_standardColors.at(index) = argb; }

    const std::vector<Window*>& GetTopLevelWindows() const { return m_topLevel; }
    void AddTopLevelWindow(Window* window);
    void ReorderTopLevelWindow(Window* window, Window* sibling);
    // Forgets the window everywhere: focus, capture, pointer list, top-level list, drop types.
    void DetachWindow(Window* window);
    void RegisterWindow(Window* window);
    const std::set<String>& GetAcceptedDropTypes() const { return m_dropTypes; }

    Window* GetFocusWindow() const { return m_focus; }
    Window* GetPendingFocusWindow() const { return m_pendingFocus; }
    void SetFocusWindow(Window* window, int reason);
    void UpdateFocusIndicator() { ++m_focusIndicatorUpdates; }
    int GetFocusIndicatorUpdates() const { return m_focusIndicatorUpdates; }

    Window* GetCaptureWindow() const { return m_capture; }
    void SetCaptureWindow(Window* window) { m_capture = window; }
    std::vector<Window*>& GetWindowsUnderPointer() { return m_underPointer; }

    FrameDesignObserver* GetDesignObserver() const { return m_designObserver; }
    void SetDesignObserver(FrameDesignObserver* observer) { m_designObserver = observer; }

    bool HostedViewsNeedLayout() const { return m_hostedViewsNeedLayout; }
    void SetHostedViewsNeedLayout(bool flag) { m_hostedViewsNeedLayout = flag; }

    // Dirty areas in frame coordinates; an overlay's own layer keeps its areas apart.
    void InvalidateRect(Window* window, const Rect& rect, bool schedule);
    const std::vector<Rect>& GetDirtyRects() const { return m_dirty; }
    const std::vector<Rect>& GetLayerDirtyRects(Window* overlay) const;
    void ClearDirtyRects();
    // The target ProcessUpdate paints into.
    void SetDrawContext(DrawContext* context) { m_drawContext = context; }
    // Paints every dirty area: clips to it, clears it and draws the top-level windows.
    void ProcessUpdate(bool force);

    bool HandleCommand(Command::CommandInvocation& invocation);

    // Windows whose content the animation renderer draws, from their construction to their end.
    enum class CustomOpenGLWindowType { Static = 0, Animated = 1 };
    void RegisterCustomOpenGLWindow(CustomOpenGLWindowBase* window, CustomOpenGLWindowType type);
    const std::map<CustomOpenGLWindowBase*, CustomOpenGLWindowType>& GetCustomOpenGLWindows() const
    {
        return m_customOpenGLWindows;
    }

    // The frame's accessibility tree, made on first request while the canvas has accessibility on
    // and a platform layer has installed the maker; null otherwise.
    Native::AccessibilityServerRoot* GetAccessibilityRoot();
    Native::AccessibilityServerRoot* FindAccessibilityRoot() const { return m_accessibilityRoot; }
    using AccessibilityRootMaker = Native::AccessibilityServerRoot* (*)(Frame& frame);
    // Process-wide, at start-up.
    static void SetAccessibilityRootMaker(AccessibilityRootMaker maker);

    // The deepest shown window under the frame point, or null.
    Window* FindWindowAt(Point point) const;
    // The window that chooses the cursor at the point: the deepest window under it, along its
    // parent chain, with an explicit cursor (`assumeExplicit` counts as having one).
    Window* FindCursorOwner(Point point, const Window* assumeExplicit = nullptr) const;

private:
    Canvas* m_canvas;
    HostWindow* m_host;
    Size m_size;
    Point m_paintOffset;
    std::array<std::uint32_t, 8> m_standardColors{};
    std::vector<Window*> m_topLevel;
    std::map<Window*, std::set<String>> m_dropRegistrations;
    std::set<String> m_dropTypes;
    Window* m_focus = nullptr;
    Window* m_pendingFocus = nullptr;
    Window* m_capture = nullptr;
    std::vector<Window*> m_underPointer;
    FrameDesignObserver* m_designObserver = nullptr;
    bool m_hostedViewsNeedLayout = false;
    bool m_beingDestroyed = false;
    int m_inputBlocks = 0;
    int m_focusIndicatorUpdates = 0;
    std::vector<Rect> m_dirty;
    std::map<Window*, std::vector<Rect>> m_layerDirty;
    DrawContext* m_drawContext = nullptr;
    void* m_attachedHandle = nullptr;
    Native::AccessibilityServerRoot* m_accessibilityRoot = nullptr;
    std::map<CustomOpenGLWindowBase*, CustomOpenGLWindowType> m_customOpenGLWindows;
    // Ends the frame's connections to its windows' signals with the frame.
    Trackable m_connections;
};

} // namespace UI
