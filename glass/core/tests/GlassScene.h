#pragma once

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "glass/core/Listeners.h"
#include "glass/core/View.h"
#include "glass/core/Window.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace GlassTest {

// Equal values; plain records without a comparison (lengths, edge lists) byte for byte.
template <class T> bool Same(const T& a, const T& b)
{
    if constexpr (requires { a == b; })
        return a == b;
    else
        return std::memcmp(&a, &b, sizeof(T)) == 0;
}

using Rect = Glass::View::Rect;

inline Rect R(float x, float y, float w, float h)
{
    return Rect(x, y, w, h);
}

// A Glass window of 1000 by 1000 with its own native window of the headless platform.
struct Scene {
    std::shared_ptr<UI::Canvas> canvasOwner = std::make_shared<UI::Canvas>();
    UI::Canvas& canvas = *canvasOwner;
    std::shared_ptr<Glass::Window> window;
    UI::Frame& frame;

    explicit Scene(Rect content = Rect(0, 0, 1000, 1000))
        : window(std::make_shared<Glass::Window>(content, canvasOwner, nullptr, Glass::Window::Options{})),
          frame(*window->GetFrame())
    {
        // Shown and active, so that the frame hands out keyboard focus.
        window->Show();
    }
    ~Scene() { window.reset(); }
};

// A view that logs the hierarchy notifications it receives as "name:Operation(argument)".
class LoggingView : public Glass::View, public Glass::ViewHierarchyListener {
public:
    LoggingView(MVTag tag, const Rect& frame, std::string name, std::vector<std::string>& log)
        : View(tag, frame), m_name(std::move(name)), m_log(log)
    {
        SetIdentifier(m_name);
    }

    void ViewWillMoveToWindow(std::shared_ptr<Glass::Window> window) override
    {
        Note("WillMoveToWindow(" + std::string(window ? "w" : "null") + ")");
    }
    void ViewDidMoveToWindow() override { Note("DidMoveToWindow"); }
    void DidAddSubview(const std::shared_ptr<Glass::View>& child) override
    {
        Note("DidAddSubview(" + child->GetIdentifier() + ")");
    }
    void WillRemoveSubview(std::shared_ptr<Glass::View> child) override
    {
        Note("WillRemoveSubview(" + child->GetIdentifier() + ")");
    }
    void ViewWillMoveToSuperview(std::shared_ptr<Glass::View> parent) override
    {
        Note("WillMoveToSuperview(" + (parent ? parent->GetIdentifier() : std::string("null")) + ")");
    }
    void ViewDidMoveToSuperview() override { Note("DidMoveToSuperview"); }
    void OnLayoutLoaded() override { ++layoutsLoaded; }

    int layoutsLoaded = 0;

private:
    void Note(const std::string& text) { m_log.push_back(m_name + ":" + text); }
    std::string m_name;
    std::vector<std::string>& m_log;
};

} // namespace GlassTest
