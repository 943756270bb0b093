#pragma once

#include "XqBase/Util/ResourceManager.h"
#include "canvas/x11/HostWindowX11.h"
#include "editor/eq/EQControls.h"
#include "editor/eq/EqualizerView.h"
#include "editor/eqcontrol/tests/BuiltInEqualizerFixture.h"
#include "glass/core/tests/GlassOnX11.h"
#include "glass/plot/NodeView.h"

#include "EQDisplayScene.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace EQDisplayTest {

// A virtual X server on which every window takes the scale the test is given (1 or 2), and an EQ
// display over a built-in equalizer whose first three bands are a low shelf, a bell and a high
// shelf, in a host window at (40, 30).
class ScaledGlassOnX11 : public GlassTest::GlassOnX11, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ServeAtScale(GetParam());
        GlassOnX11::SetUp();
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        scale = GetParam();
    }

    // The display filling a new window, not yet shown.
    std::shared_ptr<UI::EqualizerView> MakeDisplay(float width, float height)
    {
        Configure(*instance.controller->GetFirstEQController(),
                  {{4, 100.0f, 3.0f, 0.7f}, {0, 1000.0f, -3.0f, 1.0f}, {7, 8000.0f, 2.0f, 0.7f}});
        window = std::make_shared<Glass::Window>(Rect(40, 30, width, height), canvas, nullptr,
                                                 Glass::Window::Options{});
        auto view = Glass::View::Make<UI::EqualizerView>(Rect(0, 0, width, height));
        window->GetRootView()->SetFlexEnabled(false);
        window->GetRootView()->AddChild(view);
        return view;
    }

    // Shows the window and waits until the server has its pixels, the node view spans the
    // display and the second node sits where its band puts it.
    bool ShowAndSettle(UI::EqualizerView& view)
    {
        window->Show();
        host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
        width = static_cast<int>(view.GetFrame().Width()) * scale;
        height = static_cast<int>(view.GetFrame().Height()) * scale;
        if (!DispatchUntil([&] { return !Screenshot(host->GetWindowId(), width, height).empty(); }))
            return false;
        return DispatchUntil([&] {
            const auto n = view.GetControls(0).nodeView->GetNode(1);
            return n && !view.NeedsLayout() &&
                   view.GetControls(0).nodeView->GetFrame().Width() == view.GetFrame().Width() &&
                   n->GetFrame().X() > 0.0f;
        });
    }

    // The centre of a rectangle of the view's, in the host window's pixels.
    std::pair<int, int> PixelCentre(const Glass::View& view, const Rect& body) const
    {
        const Glass::View::Point origin = WindowOrigin(view);
        return {static_cast<int>(std::lround(origin.x + body.X() + body.Width() / 2)) * scale,
                static_cast<int>(std::lround(origin.y + body.Y() + body.Height() / 2)) * scale};
    }

    EqControlTest::BuiltInEqualizer instance;
    UI::Native::HostWindowX11* host = nullptr;
    int scale = 1;
    int width = 0;
    int height = 0;
};

} // namespace EQDisplayTest
