#include "editor/main/tests/HeaderScene.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/x11/HostWindowX11.h"
#include "glass/core/tests/GlassOnX11.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace CaptureButtonX11Tests {

namespace {

using HeaderTest::HeaderScene;
using XqCore::Private::String;

// The header over the product's context in a window of a virtual X server, at scale 1 and 2: a
// capture started, stopped and cancelled through the capture's own controller, by clicks on the
// capture button where a user would click, walks the button through its looks on the screen.
class CaptureButtonOnX11Threaded : public GlassTest::GlassOnX11, public ::testing::WithParamInterface<int> {
protected:
    // Room for the header beside the target menu, which opens for the save.
    static constexpr int kWidth = 1080;
    static constexpr int kHeight = 38;

    void SetUp() override
    {
        ServeAtScale(GetParam());
        // Wide enough for the window at scale 2.
        serverScreen = "2400x1200x24";
        GlassOnX11::SetUp();
    }

    std::uint32_t WindowId(HeaderScene& s) const
    {
        return static_cast<UI::Native::HostWindowX11*>(s.scene->window->GetHostWindow())->GetWindowId();
    }

    bool Pointer(HeaderScene& s, int x, int y, bool click)
    {
        return server->Xdotool("mousemove --window " + std::to_string(WindowId(s)) + " " + std::to_string(x) + " " +
                               std::to_string(y) + (click ? " click 1" : ""));
    }

    // Clicks the button's middle, then takes the pointer off it, so the screen shows the plain
    // look of the state the click led to.
    bool Click(HeaderScene& s, const Glass::View& view)
    {
        s.Settle();
        const Glass::View::Point at = view.GetOriginInWindow();
        const int scale = GetParam();
        const bool clicked = Pointer(s, static_cast<int>(at.x + view.GetFrame().size.width / 2) * scale,
                                     static_cast<int>(at.y + view.GetFrame().size.height / 2) * scale, true);
        return clicked && Pointer(s, 1, 1, false);
    }

    // The button's pixels as the server shows them, once they are those of the offscreen drawing
    // (within two levels), compared with the golden of that look.
    void ExpectOnScreen(HeaderScene& s, const std::string& look)
    {
        s.Settle();
        const int scale = GetParam();
        const Glass::Button& button = s.Button("Capture Button");
        const Glass::View::Point at = button.GetOriginInWindow();
        const int x0 = static_cast<int>(at.x) * scale, y0 = static_cast<int>(at.y) * scale;
        const int w = static_cast<int>(button.GetFrame().size.width) * scale;
        const int h = static_cast<int>(button.GetFrame().size.height) * scale;
        const int fullW = kWidth * scale, fullH = kHeight * scale;

        UI::BaseMemoryDrawContext expected{String("expected")};
        expected.Resize({kWidth, kHeight}, static_cast<float>(scale));
        expected.FillRect({0, kWidth - 1, 0, kHeight - 1}, UI::DrawContext::DrawMode::Fill, 0xFF10141Au, 255);
        UI::DrawWindow(expected, s.scene->window->GetRootView()->GetBackingView());
        const UI::Native::DIBSection& e = *expected.GetBuffer();

        std::vector<std::uint32_t> shot;
        const auto differing = [&] {
            shot = Screenshot(WindowId(s), fullW, fullH);
            return HeaderTest::PixelsApart(shot, fullW, fullH, e, x0, y0, w, h);
        };
        EXPECT_TRUE(DispatchUntil([&] { return differing() == 0; })) << look << ": " << differing() << " pixels differ";

        UI::BaseMemoryDrawContext crop{String("capture button")};
        crop.Resize({w / scale, h / scale}, static_cast<float>(scale));
        UI::Native::DIBSection& c = *crop.GetBuffer();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                c.bits[y * c.stride + x] = shot.empty() ? 0 : shot[static_cast<std::size_t>((y0 + y) * fullW + x0 + x)];
        const std::string name = "capture-button-" + look + "@" + std::to_string(scale) + "x";
        SaveForReview(c, name.substr(0, name.size() - 3), scale);
        XqTest::CompareWithGolden(name + ".png", crop, 3);
    }

    bool WaitForState(HeaderScene& s, std::size_t state)
    {
        return DispatchUntil([&] {
            s.context->OnIdle();
            return s.State() == state;
        });
    }
};

TEST_P(CaptureButtonOnX11Threaded, StartStopAndCancelWalkTheButtonThroughItsLooks)
{
    // The analysis runs until the test lets it finish, so its look can be seen.
    auto finished = std::make_shared<bool>(false);
    HeaderScene s(
        [finished](const Tavi::AudioCache&, Util::TaskQueue&) -> Referencing::ReferenceAnalysisPoll {
            return [finished]() -> Referencing::ReferenceAnalysisStatus {
                if (!*finished)
                    return Referencing::ReferenceResult::InProgress{};
                return Referencing::ReferenceAnalysisResult(
                    Referencing::MakeSharedReferenceData(Referencing::ReferenceData{}));
            };
        },
        kWidth, kHeight, false);
    s.Model().GetPrimaryTargetParam()->SetValue(Plumbline::FactoryTargetMetadata{0, "Acoustic"});
    ASSERT_EQ(static_cast<UI::Native::HostWindowX11*>(s.scene->window->GetHostWindow())->GetScaleFactor(),
              static_cast<float>(GetParam()));
    Glass::Button& capture = s.Button("Capture Button");
    ExpectOnScreen(s, "idle");

    if (!Click(s, capture))
        GTEST_SKIP() << "xdotool is not available";
    ASSERT_TRUE(WaitForState(s, 1u)) << "started: waiting for audio";
    ExpectOnScreen(s, "waiting");

    s.Play(4);
    ASSERT_EQ(s.State(), 2u);
    ExpectOnScreen(s, "capturing");

    s.Play(60);
    ASSERT_TRUE(Click(s, capture));
    ASSERT_TRUE(DispatchUntil([&] {
        s.Play(1, true);
        return s.State() == 3u;
    })) << "stopped: analysing";
    ExpectOnScreen(s, "analysing");

    ASSERT_TRUE(Click(s, capture));
    ASSERT_TRUE(WaitForState(s, 0u)) << "the analysis cancelled";
    ExpectOnScreen(s, "idle");

    // Once more to the end of an analysis: the new target waits to be saved or discarded.
    ASSERT_TRUE(Click(s, capture));
    ASSERT_TRUE(WaitForState(s, 1u));
    s.Play(4);
    s.Play(60);
    ASSERT_TRUE(Click(s, capture));
    ASSERT_TRUE(DispatchUntil([&] {
        s.Play(1, true);
        return s.State() == 3u;
    }));
    *finished = true;
    ASSERT_TRUE(WaitForState(s, 4u)) << "analysed";
    EXPECT_TRUE(s.ShowTargetMenu().GetValue()) << "the tray opens for the save";
    ExpectOnScreen(s, "awaiting-save");

    // Discarded through the capture's own action: the button is usable again.
    s.Action("cancel")();
    ASSERT_TRUE(WaitForState(s, 0u));
    ExpectOnScreen(s, "idle");
}

INSTANTIATE_TEST_SUITE_P(AtScale, CaptureButtonOnX11Threaded, ::testing::Values(1, 2));

} // namespace

} // namespace CaptureButtonX11Tests
