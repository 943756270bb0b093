#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/CommandInvocation.h"
#include "canvas/draw/Geometry.h"
#include "canvas/draw/VeruzorAruzovInterface.h"
#include "canvas/draw/WindowAnimator.h"
#include "controller/KeyValueCoding.h"
#include "controller/Signal.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vuzizi {
class CanFocus;
}

namespace UI {

class Canvas;
class Cursor;
class CustomOpenGLWindowBase;
class DIBits;
class DrawContext;
class FocusIndicatorOverlay;
class Menu;
class OffscreenMemoryDrawContext;
class SmoothAnimationWindow;
class Window;
namespace Native {
class AccessibilityServerRoot;
class DragInfo;
} // namespace Native

// How the host hands pointer messages over (the values are fixed).
enum MouseMessage : int {
    LeftMouseDown = 0,
    LeftMouseUp = 1,
    LeftMouseDoubleClick = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    RightMouseDoubleClick = 5,
    MouseMove = 6,
    MouseWheel = 7,
    MouseUnrouted = 8,
    MiddleMouseDown = 9,
    MiddleMouseUp = 10,
    MiddleMouseDoubleClick = 11,
};

enum KeyboardMessage : int { KeyDown = 0, KeyUp = 1 };

// Modifier bits of pointer and key messages.
enum ModifierBit : unsigned {
    LeftButtonModifier = 1,
    MiddleButtonModifier = 2,
    RightButtonModifier = 4,
    ControlModifier = 8,
    ShiftModifier = 16,
    AltModifier = 64,
};

// The native window a frame lives in, as far as the frame and its windows need it. The X11 and
// headless platform layers implement it. UI thread.
class HostWindow {
public:
    virtual ~HostWindow() = default;
    virtual void* GetHandle() const = 0;
    virtual float GetScaleFactor() const = 0;
    // The host window has the system keyboard focus.
    virtual bool IsActive() const = 0;
    // The pointer relative to the frame; empty when the query fails.
    virtual std::optional<Point> GetPointerPosition() const = 0;
    virtual std::optional<Point> GetScreenPointerPosition() const = 0;
    // The host is the foreground window and the window under the screen point.
    virtual bool IsForegroundAt(Point screen) const = 0;
    // Null shows the arrow.
    virtual void SetSystemCursor(const Cursor* cursor) = 0;
    virtual void ReleaseCapture() = 0;
    // Asks for the update step later (coalesced by the host).
    virtual void RequestUpdate() = 0;
    virtual void SetAcceptedDropTypes(const std::set<XqCore::Private::String>& types) = 0;

    virtual void TakeCapture() {}
    virtual void TakeKeyboardFocus() {}
    // Gives the keyboard back to the window the host window sits in, when it has it (a window of
    // another program's: the host keeps its shortcuts).
    virtual void ReleaseKeyboardFocus() {}
    virtual bool IsPointerOverWindow() const { return false; }
    // The frame starts over after attachment; an outstanding update request is forgotten.
    virtual void ResetPendingUpdate() {}
    virtual void DidInvalidate(const Rect&) {}
    // Known to show nothing of the frame now (hidden by whatever holds it, or wholly covered):
    // what is invalidated meanwhile waits for the window to show again.
    virtual bool IsHidingFrame() const { return false; }
    // Control, Shift and Alt as held now (ModifierBit values).
    virtual unsigned GetHeldModifiers() const { return 0; }
    virtual bool IsCapsLockOn() const { return false; }
    // Where the frame's origin is on the screen.
    virtual Point GetScreenOrigin() const { return {}; }
    // The compositor that draws overlay layers and animations above the back buffer; null when none.
    virtual VeruzorAruzov::VeruzorAruzovInterface* GetAnimationRenderer() const { return nullptr; }
    virtual bool HasAnimationRenderer() const { return GetAnimationRenderer() != nullptr; }
};

// The frame's live design editor: told when windows enter and leave the frame, offered keys and
// pointer messages while in design mode, and stepped by the update tick. UI thread.
class FrameDesignObserver {
public:
    virtual ~FrameDesignObserver() = default;
    virtual void WindowCreated(Window* window) = 0;
    virtual void WindowAttached(Window* window) = 0;
    // Also drops the window from the selection.
    virtual void WindowDetached(Window* window) = 0;

    virtual bool IsDesignMode() const { return false; }
    virtual void SetDesignEnabled(bool) {}
    virtual bool IsDesignEnabled() const { return false; }
    virtual void UpdateActive() {}
    // The design switches of the settings read again and applied.
    virtual void ReloadDesignSwitches() {}
    // Whether the design aid shows while design mode is active.
    virtual void SetDesignAidVisible(bool) {}
    virtual void SetSize(int, int) {}
    virtual bool HandleKey(KeyboardMessage, unsigned, std::string_view, unsigned, bool) { return false; }
    virtual bool HandleMouse(MouseMessage, Point, unsigned, int) { return false; }
    // Emits the selection signal when something is selected.
    virtual void NotifySelection() {}
    // Offered a key before the windows while design mode is off; true when taken.
    virtual bool HandleInactiveKey(KeyboardMessage, unsigned) { return false; }
    // 1 draws, 2 draws only without an animation renderer, anything else draws nothing.
    virtual int GetOverlayMode() const { return 0; }
    virtual void DrawOverlay(DrawContext&, int) {}
};

// The frame's current dialog, as the frame needs it (the dialog base implements it). UI thread.
class FrameDialog {
public:
    enum State { Closed = 0, Opening = 1, Open = 2, Closing = 3 };
    virtual ~FrameDialog() = default;
    virtual Window* GetDialogWindow() = 0;
    virtual State GetDialogState() const = 0;
    virtual void DismissWithoutAnimation() = 0;
    virtual bool OnDialogKeyDown(unsigned key, unsigned modifiers, bool repeat) = 0;
    virtual bool OnDialogKeyUp(unsigned key, unsigned modifiers) = 0;
};

// The root of the window tree of one host window: the top-level windows (bottom first, the focus
// indicator last), keyboard focus, mouse capture, the windows under the pointer, the dirty list
// and painting, drag and drop, and the window animator. Key paths of the windows' bindings are
// looked up in it. UI thread only; nothing locks.
class Frame : public Controller::KeyValueCodingMap, public Trackable {
public:
    using String = XqCore::Private::String;

    // Answers a traversal of the windows under a point.
    class WindowVisitor {
    public:
        enum WindowVisitorResult { Continue = 0, Stop = 1 };
        virtual ~WindowVisitor() = default;
        virtual WindowVisitorResult PreVisit(Window*) { return Continue; }
        virtual WindowVisitorResult Visit(Window* window) = 0;
    };
    class FunctionWindowVisitor : public WindowVisitor {
    public:
        using Function = std::function<WindowVisitorResult(Window*)>;
        FunctionWindowVisitor(Function visit, Function preVisit)
            : m_visit(std::move(visit)), m_preVisit(std::move(preVisit))
        {
        }
        WindowVisitorResult PreVisit(Window* w) override { return m_preVisit ? m_preVisit(w) : Continue; }
        WindowVisitorResult Visit(Window* w) override { return m_visit(w); }

    private:
        Function m_visit;
        Function m_preVisit;
    };

    // A detached frame: no native window, no back buffer, an empty rectangle.
    explicit Frame(Canvas* canvas);
    Frame(Canvas* canvas, void* nativeWindow, DrawContext* backBuffer, const Point& origin,
          const Rect& frameRect);
    // A frame shown by `host` (which outlives it), attached to its native window without a back
    // buffer; for code that drives a frame without a host window of its own.
    Frame(Canvas* canvas, HostWindow* host);
    ~Frame() override;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    Canvas* GetCanvas() const { return m_canvas; }
    HostWindow* GetHostWindow() const { return m_host; }
    // The frame's own keys first, then its canvas's, so that windows' key paths reach both.
    Controller::KVCAny LookupKey(std::string_view key) const override;
    std::set<String> ListKeys() const override;
    // Set by the host window that owns the frame.
    void SetHostWindow(HostWindow* host) { m_host = host; }
    void* GetHostWindowHandle() const { return m_nativeWindow; }
    DrawContext* GetBackBuffer() const { return m_backBuffer; }
    bool IsAttached() const { return m_nativeWindow != nullptr; }
    float GetScaleFactor() const { return m_host ? m_host->GetScaleFactor() : 1.0f; }
    bool IsBeingDestroyed() const { return m_destroying; }

    void AttachToHost(void* nativeWindow, DrawContext* backBuffer);
    // An inverted rectangle counts as (0, 0, 0, 0).
    void SetFrameRect(const Rect& rect);
    const Rect& GetFrameRect() const { return m_frameRect; }
    Size GetSize() const { return {m_width, m_height}; }
    void SetOrigin(const Point& origin);
    Point GetOrigin() const { return m_origin; }
    void EnablePainting() { m_paintingEnabled = true; }
    // While off, invalidations only collect: the owner holds painting until its windows are built.
    void SetPaintingEnabled(bool enabled) { m_paintingEnabled = enabled; }
    bool IsPaintingEnabled() const { return m_paintingEnabled; }
    bool AcceptsInput() const { return m_inputEnabled && m_inputBlocks == 0; }
    void SetInputEnabled(bool enabled) { m_inputEnabled = enabled; }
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

    Point GetPaintOffset() const { return m_paintOffset; }
    void SetPaintOffset(Point offset) { m_paintOffset = offset; }

    std::uint32_t GetStandardColor(std::size_t index) const { return m_standardColors.at(index); }
    void SetStandardColor(std::size_t index, std::uint32_t argb) { m_standardColors.at(index) = argb; }

    // Window list.
    const std::vector<Window*>& GetTopLevelWindows() const { return m_topLevel; }
    void AddTopLevelWindow(Window* window);
    void WindowRemoved(Window* window);
    // A top-level window that gets a parent in this frame.
    void RemoveTopLevelWindow(Window* window);
    void MoveTopLevelWindowAbove(Window* window, Window* below);
    void MoveTopLevelWindowBelow(Window* window, Window* above);
    void SetRootWindow(Window* window);
    Window* GetRootWindow() const { return m_rootWindow; }
    Window* GetTopLevelWindow(unsigned index) const;
    Window* FindTopLevelWindow(const String& name) const;
    std::optional<unsigned> IndexOfTopLevelWindow(const Window* window) const;
    // Re-reads a window's accepted drop types (any window of the frame).
    void RegisterWindow(Window* window) { AddWindowDragFormats(window); }
    void AddWindowDragFormats(Window* window);
    void RemoveWindowDragFormats(Window* window);
    const std::set<String>& GetAcceptedDropTypes() const { return m_dropTypes; }

    // Commands and timers.
    virtual bool ExecuteCommand(const String& command, Window* sender);
    virtual bool HandleCommandInvocation(Command::CommandInvocation& invocation);
    bool HandleCommand(Command::CommandInvocation& invocation) { return HandleCommandInvocation(invocation); }
    unsigned SetTimer(Window* window, unsigned interval);
    void KillTimer(unsigned id);

    // Dialogs.
    void SetCurrentDialog(FrameDialog* dialog);
    void DialogClosed(FrameDialog* dialog);
    FrameDialog* GetCurrentDialog() const { return m_currentDialog; }
    // The current dialog when it and its ancestors are shown.
    FrameDialog* GetVisibleDialog() const;
    Signal<>& DialogClosedSignal() { return m_dialogClosed; }

    // Layout files, below the canvas's layout folder; saving writes only into the first override
    // folder.
    bool LoadLayout();
    bool SaveLayout();
    String GetLayoutKey() const { return m_layoutKey; }
    void SetLayoutKey(String key) { m_layoutKey = std::move(key); }

    FrameDesignObserver* GetDesignObserver() const { return m_designObserver; }
    void SetDesignObserver(FrameDesignObserver* observer) { m_designObserver = observer; }
    // Process-wide, at start-up: makes each new frame's design editor as its construction's last
    // step (the editor installs itself as the frame's observer).
    using DesignMaker = void (*)(Frame& frame);
    static void SetDesignMaker(DesignMaker maker);
    void SetDesignEnabled(bool enabled);
    bool IsDesignEnabled() const { return m_designObserver && m_designObserver->IsDesignEnabled(); }

    WindowAnimator& GetWindowAnimator() { return *m_animator; }

    // Painting.
    void InvalidateRect(Window* window, const Rect& rect, bool updateNow);
    void InvalidateRectNow(const Rect& rect);
    // The layers of the animation renderer over `rect` changed, and nothing the windows draw under
    // them: at the next update a compositor that keeps the painted background blends its layers
    // again over it there, without repainting a window; any other paints the area as
    // InvalidateRect does.
    void InvalidateLayers(const Rect& rect);
    // The scattered pieces of one change of the layers, kept apart: the bounds of a few pieces
    // far from each other would blend and show again all the area between them.
    void InvalidateLayers(const std::vector<Rect>& pieces);
    const std::vector<Rect>& GetDirtyRects() const { return m_dirty; }
    const std::vector<Rect>& GetLayerDirtyRects() const { return m_layerDirty; }
    void ClearDirtyRects()
    {
        m_dirty.clear();
        m_layerDirty.clear();
    }
    void ProcessUpdate(bool clearList);
    void Update() { ProcessUpdate(true); }
    void SetBackgroundColor(XqCore::Private::checked_value<std::uint32_t> argb) { m_backgroundColor = argb; }
    void SetBackgroundImage(std::shared_ptr<DIBits> image) { m_backgroundImage = std::move(image); }
    void SetNeedsGlassLayout();
    bool NeedsGlassLayout() const { return m_needsGlassLayout; }
    // The animator step, the design editor's update and the deferred layout of hosted views.
    void Tick();
    void LayoutGlassViewsIfNeeded();
    // Overlay windows drawn into layers of their own; invalidations inside one mark its layer. With
    // an animation renderer each layer is uploaded to a renderer overlay after painting, kept at
    // the window's place, visibility and z-order; smooth-animation windows add an animation layer
    // that the renderer asks for once per frame. Registering twice keeps the first record.
    void RegisterOverlayWindow(Window* overlay);
    void UnregisterOverlayWindow(Window* overlay);
    // Nothing for a window without an overlay record or one already registered.
    void RegisterSmoothAnimationWindow(SmoothAnimationWindow* window);
    bool IsOverlayLayerDirty(Window* overlay) const;
    bool HasOverlayLayer(Window* overlay) const { return m_overlayLayers.count(overlay) > 0; }
    bool HasAnimationRenderer() const { return m_host && m_host->HasAnimationRenderer(); }
    VeruzorAruzov::VeruzorAruzovInterface* GetAnimationRenderer() const
    {
        return m_host ? m_host->GetAnimationRenderer() : nullptr;
    }
    // Where a layer lies among the others (greater above); nothing for a window without a layer.
    void SetOverlayZOrder(float zOrder, Window* overlay);
    std::optional<float> GetOverlayWindowZOrder(Window* overlay) const;
    void SetCustomOpenGLWindowZOrder(float zOrder, CustomOpenGLWindowBase* window);
    // The layer's own draw context (null without a record), for inspection.
    OffscreenMemoryDrawContext* GetOverlayDrawContext(Window* overlay) const;
    OffscreenMemoryDrawContext* GetAnimationDrawContext(Window* overlay) const;

    // The renderer's animation-frame callback: the frames of the smooth-animation and animated
    // OpenGL windows, drawn only on the frames of a skip pattern that keeps their cost near 30 %
    // of a frame period. Called by the renderer's frame scheduler on the UI thread.
    class SmoothAnimationRenderer : public VeruzorAruzov::VeruzorAruzovInterface::AnimationRenderer {
    public:
        using Clock = std::function<double()>; // seconds of a steady clock
        explicit SmoothAnimationRenderer(Frame& frame);
        std::map<unsigned, VeruzorAruzov::VeruzorAruzovInterface::AnimationFrame> RenderFrame(float time) override;
        // No animated OpenGL window shows, and every shown smooth-animation window rests.
        bool IsResting() override;
        void SetCostFactor(float factor) { m_costFactor = factor; }
        void SetFrameRate(float rate) { m_frameRate = rate; }
        void SetClock(Clock clock) { m_clock = std::move(clock); }
        const std::vector<bool>& GetSkipPattern() const { return m_pattern; }
        float GetSmoothedRenderTime() const { return m_smoothed; }

    private:
        Frame& m_frame;
        bool m_firstDraw = true;
        bool m_firstMeasurement = true;
        float m_smoothed = 0.0f;
        float m_coefficient;
        int m_countdown = 0;
        std::vector<bool> m_pattern{true};
        int m_position = 0;
        float m_frameRate = 60.0f;
        float m_costFactor = 1.0f;
        Clock m_clock;
    };
    SmoothAnimationRenderer& GetSmoothAnimationRenderer() { return *m_smoothRenderer; }

    // Debug redraw flash: 0 off, 1 while Caps Lock is on, 2 while the pointer is in the screen's
    // top-left corner, 3 on. Process-wide, UI thread.
    static void SetRedrawFlashMode(int mode);
    static int GetRedrawFlashMode();
    static void SetRedrawFlashTextOnly(bool textOnly);
    static bool IsRedrawFlashTextOnly();
    static void SeedRedrawFlash(std::uint32_t seed);
    static std::uint32_t NextRedrawFlashColor();

    // Hit testing.
    bool visitWindowsAtPoint(Point point, WindowVisitor& visitor);
    bool visitWindowAtPoint(Window* window, Point point, WindowVisitor& visitor);
    std::optional<Window*> GetCursorWindowAtPoint(Point point);
    // The deepest shown window under the frame point, or null.
    Window* FindWindowAt(Point point) const;
    // The window that chooses the cursor at the point: the deepest window under it, along its
    // parent chain, with an explicit cursor (`assumeExplicit` counts as having one).
    Window* FindCursorOwner(Point point, const Window* assumeExplicit = nullptr) const;

    // Pointer input from the host; the point is in host-window coordinates.
    bool HandleMouseMessage(MouseMessage message, Point point, unsigned modifiers, float wheelX,
                            float wheelY);
    virtual bool InterceptMouseMessage(MouseMessage, Point, unsigned, float, float) { return false; }
    void MouseEnteredHost();
    void MouseLeftHost();
    bool IsPointerInsideHost() const { return m_pointerInsideHost; }
    void RefreshMouseOver();
    Point GetCursorPosition() const;
    std::optional<Point> GetScreenOrigin() const;
    Point GetCursorScreenPosition() const;
    void SetMouseCapture(Window* window);
    void ReleaseMouseCapture();
    Window* GetCaptureWindow() const { return m_capture; }
    // The pop-up that a control's context commands came from; the framework itself sets none.
    // Cleared when that window leaves the frame.
    Window* GetPopupWindow() const { return m_popup; }
    void SetPopupWindow(Window* window) { m_popup = window; }
    const std::set<Window*>& GetHoveredWindows() const { return m_hovered; }
    // The menu that windows fill and open for their right-click commands; none until the owner of
    // the frame's windows sets one, and none again once that window goes.
    Menu* GetContextMenu() const { return m_contextMenu; }
    void SetContextMenu(Menu* menu) { m_contextMenu = menu; }

    // Drag and drop; points in frame coordinates.
    bool DragEnter(Point point, Native::DragInfo& drag, std::uint32_t& effect);
    bool DragOver(Point point, Native::DragInfo& drag, std::uint32_t& effect);
    bool DragLeave();
    bool Drop(Point point, Native::DragInfo& drag);
    Window* dropTargetAt(Window* window, const Native::DragInfo& drag, Point point) const;
    Window* GetDragTarget() const { return m_dragTarget; }

    // Keyboard input and focus.
    // `text` is what the key types, as UTF-8 (empty for keys that type nothing).
    bool handleKeyboardMessage(KeyboardMessage message, unsigned key, std::string_view text, unsigned modifiers,
                               bool repeat);
    Window* GetFocusWindow() const { return m_focus; }
    Window* GetPendingFocusWindow() const { return m_pendingFocus; }
    bool IsFocusVisible() const { return m_focusVisible; }
    // Reason 0 is keyboard navigation; any other reason hides keyboard focus.
    void SetFocusWindow(Window* window, unsigned reason);
    void SetFocusWindowFromKeyboard(Window* window);
    void ShowFocusIndicator();
    void UpdateFocusIndicator();
    Window* GetFocusIndicatorWindow() const;
    void FocusHostWindow();
    // After a gesture that only arranges the window (its resize grip), the keyboard goes back to
    // the window the host window sits in.
    void ReleaseHostFocus()
    {
        if (IsAttached() && m_host)
            m_host->ReleaseKeyboardFocus();
    }
    void RestoreFocus();
    void SuspendFocus();
    void SetTabOrder(const std::vector<Window*>& windows);
    const std::vector<Window*>& GetTabOrder() const { return m_tabOrder; }
    void DisableTabOrderList() { m_useTabOrderList = false; }
    bool GetUseTabOrderList() const { return m_useTabOrderList; }
    void FocusFirst();
    void FocusNext() { TabStep(false); }
    void FocusPrevious() { TabStep(true); }
    // The next window that takes focus from `start` (0 forward, 1 backward), wrapping at the root.
    static Vuzizi::CanFocus* FindNextFocusWindow(unsigned direction, Window* start);
    static Vuzizi::CanFocus* FindNextFocusWindow(Window* start) { return FindNextFocusWindow(0, start); }
    static Vuzizi::CanFocus* FindPreviousFocusWindow(Window* start) { return FindNextFocusWindow(1, start); }

    Signal<bool>& TabSignal() { return m_tab; }
    Signal<Window*>& FocusChangedSignal() { return m_focusChanged; }
    Signal<>& SizeChangedSignal() { return m_sizeChanged; }
    // Whether the host window shows the frame (see HostWindow::IsHidingFrame); the host window
    // emits the signal when that changes.
    bool IsShownByHost() const { return !(m_host && m_host->IsHidingFrame()); }
    Signal<bool>& ShownByHostSignal() { return m_shownByHost; }

private:
    std::pair<bool, Window*> deliverMouseMessageToPoint(MouseMessage message, Point point, unsigned modifiers,
                                                        float wheelX, float wheelY);
    bool dispatchMouseMessage(MouseMessage message, Window* window, Point point, unsigned modifiers,
                              float wheelX, float wheelY);
    void UpdateMouseOver(Point point, unsigned modifiers, bool leaveAll);
    void SetCursorOf(Window* window, Point point);
    void RecomputeDragFormats();
    bool dispatchKeyboardMessage(KeyboardMessage message, unsigned key, std::string_view text, unsigned modifiers,
                                 bool repeat, bool& consumed);
    bool dispatchKeyMessage(KeyboardMessage message, Window* window, unsigned key, std::string_view text,
                            unsigned modifiers, bool repeat);
    void TabStep(bool backward);
    void cycleTabOrder(bool forward);
    void MoveFocus(unsigned direction, Vuzizi::CanFocus* target);
    void Paint(const std::vector<Rect>& rects, bool flash);
    struct OverlayLayer;
    struct OpenGLLayer;
    void UpdateOverlayLayer(Window* overlay, OverlayLayer& layer, float scale);
    // Whether the layer of `overlay` holds pixels: it shows something, and the host shows the frame.
    bool LayerHoldsPixels(Window* overlay) const;
    // The host hid or showed the frame: its layers let go of their pixels or take them again.
    void HostShowingChanged(bool showing);
    // Layers made since the last update learn whether their windows draw only children.
    void ProbeOverlayLayers();
    void RenderOverlayLayer(const std::vector<Rect>& rects, Window* overlay, OverlayLayer& layer, bool flash);
    void RenderOpenGLWindow(CustomOpenGLWindowBase* window);
    void MoveOpenGLLayer(CustomOpenGLWindowBase* window);
    void ClearOverlayRecords();
    // The animation renderer learns of each paint: one that composites on the GPU gets what was
    // painted as its background (whole after a resize, else the dirty rectangles).
    void SendBackground(const std::vector<Rect>& device);
    // The layer areas (frame units) not inside what this update painted, blended again and shown.
    void RecompositeLayers(const std::vector<Rect>& layers, const std::vector<Rect>& painted);
    void DrawDesignOverlay();
    void scaleFactorDidChange();
    bool FlashTest() const;
    bool InsideVisibleDialog(Point point, Window* window) const;

    Signal<> m_dialogClosed;
    Signal<bool> m_tab;
    Signal<Window*> m_focusChanged;
    Signal<> m_sizeChanged;
    Signal<bool> m_shownByHost;
    bool m_hiddenByHost = false;
    Canvas* m_canvas;
    HostWindow* m_host = nullptr;
    void* m_nativeWindow = nullptr;
    DrawContext* m_backBuffer = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_paintingEnabled = false;
    bool m_inputEnabled = true;
    int m_inputBlocks = 0;
    Native::AccessibilityServerRoot* m_accessibilityRoot = nullptr;
    std::map<CustomOpenGLWindowBase*, CustomOpenGLWindowType> m_customOpenGLWindows;
    Point m_paintOffset;
    Point m_origin;
    Rect m_frameRect;
    bool m_paintingNow = false;
    std::unique_ptr<WindowAnimator> m_animator;
    Window* m_rootWindow = nullptr;
    std::vector<Window*> m_topLevel;
    bool m_destroying = false;
    Window* m_focus = nullptr;
    Window* m_pendingFocus = nullptr;
    std::uint64_t m_focusShownTick = 0;
    bool m_focusVisible = false;
    std::vector<Window*> m_tabOrder;
    FocusIndicatorOverlay* m_focusIndicator = nullptr;
    Window* m_capture = nullptr;
    Window* m_popup = nullptr;
    Menu* m_contextMenu = nullptr;
    String m_layoutKey;
    FrameDialog* m_currentDialog = nullptr;
    std::array<std::uint32_t, 8> m_standardColors{0xFF000000u, 0xFFFFFFFFu, 0, 0, 0, 0, 0xFFFFFFFFu, 0};
    XqCore::Private::checked_value<std::uint32_t> m_backgroundColor{0xFF000000u};
    std::shared_ptr<DIBits> m_backgroundImage;
    std::vector<Rect> m_dirty;
    std::vector<Rect> m_layerDirty;
    bool m_lastFlash = false;
    int m_lastFlashMode = 0;
    bool m_lastFlashTextOnly = false;
    FrameDesignObserver* m_designObserver = nullptr;
    std::set<Window*> m_hovered;
    bool m_pointerInsideHost = false;
    bool m_hoverThisMessage = false;
    std::map<Window*, std::set<String>> m_dropRegistrations;
    std::set<String> m_dropTypes;
    Window* m_dragTarget = nullptr;
    std::unordered_map<Window*, std::unique_ptr<OverlayLayer>> m_overlayLayers;
    std::unordered_map<CustomOpenGLWindowBase*, std::unique_ptr<OpenGLLayer>> m_openGLLayers;
    std::unique_ptr<SmoothAnimationRenderer> m_smoothRenderer = std::make_unique<SmoothAnimationRenderer>(*this);
    VeruzorAruzov::VeruzorAruzovInterface* m_installedRenderer = nullptr;
    Size m_sentBackgroundSize{-1, -1};
    std::shared_ptr<std::function<bool()>> m_pendingKeyContinuation;
    bool m_needsRepaint = true;
    bool m_needsFullBackgroundUpload = true;
    bool m_useTabOrderList = true;
    std::optional<float> m_scale;
    bool m_needsGlassLayout = false;
};

} // namespace UI
