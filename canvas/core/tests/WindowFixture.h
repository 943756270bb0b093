#pragma once

#include "canvas/core/Canvas.h"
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
        cursorsSet.push_back(cursor ? cursor->GetShape() : UI::Cursor::Arrow);
    }
    void ReleaseCapture() override { ++captureReleases; }
    void RequestUpdate() override { ++updateRequests; }
    void SetAcceptedDropTypes(const std::set<XqCore::Private::String>& types) override { dropTypes = types; }

    void* handle = reinterpret_cast<void*>(0x1);
    float scale = 1.0f;
    bool active = true;
    std::optional<Point> pointer;
    std::optional<Point> screenPointer = Point{500, 500};
    bool foreground = true;
    std::vector<UI::Cursor::CursorShape> cursorsSet;
    int captureReleases = 0;
    int updateRequests = 0;
    std::set<XqCore::Private::String> dropTypes;
};

// A window that records the base-class hooks it receives and fills itself with its colour.
class TestWindow : public UI::Window {
public:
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
        ++draws;
        if (fill)
            dc.FillRect(GetLocalRect(), UI::DrawContext::DrawMode::Fill, GetStoredColor(),
                        GetEffectiveAlpha());
        if (throwInDraw)
            throw std::runtime_error("draw failed");
        UI::Window::Draw(dc);
    }
    void OnChildAdded(UI::Window* child) override
    {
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

// A canvas with one frame in a scripted host.
struct Scene {
    UI::Canvas canvas;
    FakeHost host;
    UI::Frame frame{&canvas, &host};
    Util::PropertySerializer& serializer = canvas.GetPropertySerializer();
};

} // namespace CanvasTest
