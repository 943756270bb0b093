#pragma once

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace ControlsTest {

inline std::vector<XqCore::Private::String> Texts(std::initializer_list<const char*> texts)
{
    std::vector<XqCore::Private::String> out;
    for (const char* t : texts)
        out.emplace_back(t);
    return out;
}

// An owner host window at screen (100, 100), 400 x 300, on headless services with one 1024 x 768
// monitor, with a black root window and font 0 a recording font; for controls that open pop-ups
// in host windows of their own. Pointer messages go to whichever host window is named.
class PopupOwnerTest : public ::testing::Test {
protected:
    using Headless = UI::Native::PlatformSupportFactoryHeadless;

    void SetUp() override
    {
        auto headless = std::make_unique<Headless>();
        platform = headless.get();
        UI::Native::SetPlatformSupport(std::move(headless));
        UI::Native::SetDpiScalingEnabled(false);
        platform->SetMonitors({{0, 0, 1024, 768}});
        canvas = std::make_unique<UI::Canvas>();
        canvas->SetFont(0, font);
        owner = UI::Native::PlatformSupport::CreateHostWindow(canvas.get(), XqCore::Private::String("Owner"), nullptr,
                                                              nullptr);
        UI::Native::HostWindowStyle style;
        style.borderless = true;
        owner->Create(nullptr, nullptr, XqCore::Private::String("Owner"), {100, 499, 100, 399}, true, style, false);
        root = new CanvasTest::TestWindow(owner->GetFrame(), nullptr, "root", UI::Rect{0, 399, 0, 299}, 0xFF000000u);
    }
    void TearDown() override
    {
        delete root;
        owner.reset();
        canvas.reset();
        UI::Native::SetPlatformSupport(std::make_unique<Headless>());
    }

    UI::Frame* frame() const { return owner->GetFrame(); }

    // A pointer message at a screen point, with the scripted cursor there as a real pointer would be.
    void Mouse(UI::MouseMessage message, UI::Native::HostWindow& host, UI::Point screen, unsigned modifiers = 0)
    {
        platform->SetCursorPosition(screen);
        const UI::Rect r = host.GetWindowRect();
        host.GetFrame()->HandleMouseMessage(message, {screen.x - r.left, screen.y - r.top}, modifiers, 0.0f, 0.0f);
    }
    void Click(UI::Native::HostWindow& host, UI::Point screen)
    {
        Mouse(UI::LeftMouseDown, host, screen, UI::LeftButtonModifier);
        Mouse(UI::LeftMouseUp, host, screen);
    }
    bool Key(UI::Frame* f, int key)
    {
        return f->handleKeyboardMessage(UI::KeyDown, static_cast<unsigned>(key), {}, 0, false);
    }

    Headless* platform = nullptr;
    std::shared_ptr<WidgetTest::RecordingFont> font = std::make_shared<WidgetTest::RecordingFont>();
    std::unique_ptr<UI::Canvas> canvas;
    std::unique_ptr<UI::Native::HostWindow> owner;
    CanvasTest::TestWindow* root = nullptr;
};

} // namespace ControlsTest
