/*
 * Runs window code without a real platform window. FakeHost answers the frame's questions from
 * plain fields and counts or logs its requests, while TestWindow and TestDialog record the hooks
 * and keys that reach them. AttachFrame joins a frame to such a host, and Scene bundles canvas,
 * host and attached frame. A test typically sets a host field, acts on a window and then reads the
 * logs or the frame's dirty list.
 */
#pragma once

#include "canvas/core/Canvas.h"
#include "canvas/core/FocusIndicatorOverlay.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/draw/DrawContext.h"

#include <optional>
#include <string>
#include <vector>

namespace CanvasTest {

using UI::Point;
using UI::Rect;

// A scripted host: pointer position, foreground state, scale, and a log of cursors set.
class FakeHost : public UI::HostWindow {
public:
    void* GetHandle() const override { return handle; }
    float GetScaleFactor() const override { return scale; }
    bool IsActive() const override { return active; }
    std::optional<Point> GetPointerPosition() const override { return pointer; }
    std::optional<Point> GetScreenPointerPosition() const override { return screenPointer; }
    bool IsForegroundAt(Point) const override { return foreground; }
    void SetSystemCursor(const UI::Cursor* cursor) override
    {
        // A null cursor is logged as Arrow, so the log grows by one entry per call whatever is
        // passed.
        cursorsSet.push_back(cursor ? cursor->GetShape() : UI::Cursor::Arrow);
    }
    void ReleaseCapture() override { ++captureReleases; }
    void RequestUpdate() override { ++updateRequests; }
    void SetAcceptedDropTypes(const std::set<XqCore::Private::String>& types) override { dropTypes = types; }
    void TakeCapture() override { ++captureTakes; }
    void TakeKeyboardFocus() override
    {
        ++focusTakes;
        // Taking the focus also activates the host, so a test that set active to false finds it
        // true afterwards.
        active = true;
    }
    bool IsPointerOverWindow() const override { return pointerOver; }
    unsigned GetHeldModifiers() const override { return held; }
    bool IsCapsLockOn() const override { return capsLock; }
    bool HasAnimationRenderer() const override { return renderer; }
    bool IsHidingFrame() const override { return hiding; }

    bool renderer = false;
    bool hiding = false;
    void* handle = reinterpret_cast<void*>(0x1);
    float scale = 1.0f;
    bool active = true;
    std::optional<Point> pointer;
    // Kept apart from the pointer above: by default there is a screen position but no position
    // inside the window. A test that moves the pointer has to set each one it relies on.
    std::optional<Point> screenPointer = Point{500, 500};
    bool foreground = true;
    std::vector<UI::Cursor::CursorShape> cursorsSet;
    int captureReleases = 0;
    int updateRequests = 0;
    std::set<XqCore::Private::String> dropTypes;
    int captureTakes = 0;
    int focusTakes = 0;
    bool pointerOver = false;
    unsigned held = 0;
    bool capsLock = false;
};

// A window that records the base-class hooks it receives and fills itself with its colour.
class TestWindow : public UI::Window {
public:
    // The log is borrowed and must outlive the window; with null, Note drops its text.
    TestWindow(UI::Frame* frame, UI::Window* parent, const char* name,
               std::vector<std::string>* log = nullptr)
        : UI::Window(frame, parent, XqCore::Private::String(name)), m_log(log)
    {
    }
    TestWindow(UI::Frame* frame, UI::Window* parent, const char* name, Rect rect, std::uint32_t color)
        : UI::Window(frame, parent, XqCore::Private::String(name))
    {
        SetGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        SetColor(color);
    }

    void Draw(UI::DrawContext& dc) override
    {
        // Counted before anything can throw, so a failed draw is included in the number.
        ++draws;
        if (fill)
            dc.FillRect(GetLocalRect(), UI::DrawContext::DrawMode::Fill, GetStoredColor(),
                        GetEffectiveAlpha());
        // Thrown after the fill and before the base class draws, so the fill has already gone to
        // the context when the exception leaves.
        if (throwInDraw)
            throw std::runtime_error("draw failed");
        UI::Window::Draw(dc);
    }
    void OnChildAdded(UI::Window* child) override
    {
        // Notes whether the child's "Color" property exists at the moment of the call, which shows
        // if the hook runs before or after the child has set up its properties.
        Note("added " + child->GetName().StdString() + (child->FindProperty("Color") ? " with" : " without") +
             " properties");
    }
    void OnChildRemoved(UI::Window* child) override { Note("removed " + child->GetName().StdString()); }
    void OnResized() override { Note("resized"); }
    void OnScaleFactorChanged() override { Note("scale"); }
    void OnPaletteChanged() override { Note("palette " + GetName().StdString()); }
    bool OnMouseWheelSteps(Point, int steps, int) override
    {
        lastSteps = steps;
        return true;
    }

    int draws = 0;
    bool fill = true;
    bool throwInDraw = false;
    std::optional<int> lastSteps;

private:
    void Note(const std::string& text)
    {
        if (m_log)
            m_log->push_back(text);
    }
    std::vector<std::string>* m_log = nullptr;
};

class TestFocusIndicator : public UI::FocusIndicatorOverlay {
public:
    explicit TestFocusIndicator(UI::Frame* frame) : FocusIndicatorOverlay(frame, nullptr) {}
};

// A dialog as the frame sees it: its state as set, its keys logged; it takes key 13 when told.
class TestDialog : public UI::FrameDialog {
public:
    // The window is borrowed and not deleted here. The state changes only when a test assigns it:
    // DismissWithoutAnimation just counts and leaves it as it was.
    explicit TestDialog(UI::Window* window, State initial = Open) : window(window), state(initial) {}
    UI::Window* GetDialogWindow() override { return window; }
    State GetDialogState() const override { return state; }
    void DismissWithoutAnimation() override { ++dismissals; }
    bool OnDialogKeyDown(unsigned key, unsigned, bool) override
    {
        keys.push_back(key);
        return key == 13;
    }
    bool OnDialogKeyUp(unsigned, unsigned) override { return false; }

    UI::Window* window;
    State state;
    int dismissals = 0;
    std::vector<unsigned> keys;
};

// A frame attached to a scripted host, `rect` large, with an empty dirty list.
inline void AttachFrame(UI::Frame& frame, FakeHost& host, UI::DrawContext* backBuffer = nullptr,
                        Rect rect = {0, 999, 0, 999})
{
    frame.SetHostWindow(&host);
    frame.AttachToHost(host.handle, backBuffer);
    frame.SetFrameRect(rect);
    // Comes last so that dirt from attaching and sizing is dropped, and what a test later finds in
    // the list stems from its own steps.
    frame.ClearDirtyRects();
}

// A canvas with one frame in a scripted host.
struct Scene {
    // The order of these members matters: the frame takes the canvas's address, the serializer
    // reference is read from the canvas, and the constructor body attaches the frame to a finished
    // host. Destruction runs in reverse, so the frame goes before the host and the canvas.
    UI::Canvas canvas;
    FakeHost host;
    UI::Frame frame{&canvas};
    Util::PropertySerializer& serializer = canvas.GetPropertySerializer();

    Scene() { AttachFrame(frame, host); }
};

} // namespace CanvasTest
