/*
 * Drives the audition view in a real X11 window, with xdotool holding Alt and dragging, and judges
 * it by the controller's values and by screenshots. Input and painting arrive asynchronously, so
 * after each step the test dispatches events until a condition holds, and only then compares. The
 * steps depend on each other: the window must be painted before the press, and the button stays
 * down until the off-screen drawing is done, since the label is shown only during the audition.
 */
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "canvas/x11/HostWindowX11.h"
#include "controller/ParamMemory.h"
#include "glass/core/Pane.h"
#include "glass/core/tests/GlassOnX11.h"
#include "glass/plot/AltSoloController.h"
#include "glass/plot/AltSoloView.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/SpectrumViewServices.h"
#include "glass/plot/tests/PlotTestSupport.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AltSoloViewX11Test {
namespace {

using Rect = Glass::View::Rect;
namespace ASP = Glass::AltSoloViewProperties;

// The window, the view and both scales share this size, so xdotool's window coordinates can be
// handed straight to PixelToFreq and PixelToMag.
constexpr int kWidth = 400, kHeight = 200;
constexpr float kRate = 48000.0f;

class AltSoloViewOnX11 : public GlassTest::GlassOnX11 {};

// The horizontal middle of the near-white pixels (the label; the curve is orange) in the bottom
// 40 rows of a kWidth-wide image; empty when there are none.
std::optional<float> LabelCentre(const std::uint32_t* pixels, int stride, int scale)
{
    // The start values lie outside the image on either side, so the first match replaces both, and
    // a right edge still below zero means that nothing matched.
    int left = kWidth * scale, right = -1;
    for (int y = (kHeight - 40) * scale; y < kHeight * scale; ++y)
        for (int x = 0; x < kWidth * scale; ++x) {
            // The stride counts pixels, not bytes, as the pointer is to 32-bit values.
            const std::uint32_t p = pixels[y * stride + x];
            // All three channels must be bright. The curve's orange has green near 140 and blue
            // near 25, and the background stays below 50 in every channel, so neither is taken for
            // the label.
            if (((p >> 16) & 255) > 160 && ((p >> 8) & 255) > 160 && (p & 255) > 160) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    if (right < 0)
        return std::nullopt;
    // The right edge is inclusive, hence the + 1: columns 10 to 19 have their middle at 15.
    // Dividing by the scale turns image pixels into view units, so 15 at scale 2 is 7.5.
    return (static_cast<float>(left) + static_cast<float>(right) + 1.0f) / 2.0f / static_cast<float>(scale);
}

// xdotool holds Alt, presses over the view and drags: the band follows the pointer, the label
// sits centred on the band's frequency, and the release ends the audition.
TEST_F(AltSoloViewOnX11, AnAltDragMovesTheBandAndTheLabelFollowsItsFrequency)
{
    Glass::RegisterPlotPropertyTypes();
    // Alt, whatever this machine's settings say.
    XqTest::IsolatedRegistryRoots();
    UI::FreqScale freqScale{"f"};
    PlotTest::SetUpFrequencyScale(freqScale, kWidth, kRate);
    UI::MagScale magScale{"m"};
    PlotTest::SetUpMagScale(magScale, kHeight, -30.0f, 30.0f);
    auto services = std::make_shared<Glass::SpectrumViewServices>(&freqScale, &magScale, kRate);
    Controller::FloatParamMemory freq{200.0f, {20.0f, 20000.0f}};
    Controller::FloatParamMemory gain{0.0f, {-30.0f, 15.0f}};
    Controller::FloatParamMemory q{3.0f, {0.2f, 12.0f}};
    Controller::BoolParamMemory active{false};
    auto controller =
        std::make_shared<Glass::AltSoloController>(Glass::AltSoloController::Options{&freq, &gain, &q, &active});

    // The window is not at the screen's origin, which is why xdotool is given coordinates relative
    // to the window.
    window = std::make_shared<Glass::Window>(Rect(40, 30, kWidth, kHeight), canvas, nullptr,
                                             Glass::Window::Options{});
    auto root = Glass::View::Make<Glass::Pane>(Rect(0, 0, kWidth, kHeight));
    root->SetFlexEnabled(false);
    // Dark enough for LabelCentre to skip it, yet not black, so the wait below can tell a painted
    // window from an empty one.
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(
        *root, Glass::ColorOrGradient(Glass::Color{0.1f, 0.12f, 0.16f, 1.0f}));
    auto view = Glass::View::Make<Glass::AltSoloView>(Rect(0, 0, kWidth, kHeight));
    (void)Glass::SetProperty<ASP::LineColor>(*view, Glass::Color{1.0f, 0.55f, 0.1f, 1.0f});
    (void)Glass::SetProperty<ASP::FrequencyLabelFont>(*view, Glass::Typeface(Glass::FontType::SansSerif, 14.0f));
    view->Initialize(services, controller);
    root->AddChild(view);
    window->SetRootView(root);
    window->Show();
    auto* host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    // The screenshots and pointer positions below take one window pixel as one view unit.
    ASSERT_EQ(host->GetScaleFactor(), 1.0f);
    const std::string id = std::to_string(host->GetWindowId());
    // The window is painted before the drive starts.
    ASSERT_TRUE(DispatchUntil([&] {
        // The mask drops the top byte, so a black pixel with alpha set does not count as painted.
        const std::vector<std::uint32_t> shot = Screenshot(host->GetWindowId(), kWidth, kHeight);
        return !shot.empty() && (shot[0] & 0xFFFFFFu) != 0;
    }));

    // Alt goes down before the button, because the modifiers at the press decide whether an
    // audition starts. This first call also finds out whether xdotool can be used, so a failure
    // skips the test; later calls are asserted.
    if (!server->Xdotool("keydown alt mousemove --window " + id + " 120 70 mousedown 1"))
        GTEST_SKIP() << "xdotool is not available";
    ASSERT_TRUE(DispatchUntil([&] { return controller->IsActive(); }));
    EXPECT_FLOAT_EQ(controller->GetFrequency(), services->PixelToFreq(120));
    EXPECT_FLOAT_EQ(controller->GetGain(), services->PixelToMag(70));

    ASSERT_TRUE(server->Xdotool("mousemove --window " + id + " 200 80 mousemove --window " + id + " 287 60"));
    const float hz = services->PixelToFreq(287);
    // Two moves were sent, and the stop at x = 200 may be handled first. Waiting for the frequency
    // of x = 287 makes sure that the last one has arrived before the gain is compared.
    ASSERT_TRUE(DispatchUntil([&] { return controller->GetFrequency() == hz; }));
    EXPECT_FLOAT_EQ(controller->GetGain(), std::min(services->PixelToMag(60), 15.0f));
    const float labelX = services->FreqToPixel(hz);

    // Painted once the label has moved to the new frequency.
    std::vector<std::uint32_t> shot;
    // The controller changes before the window is repainted, so a screenshot may still show the
    // label at its old place.
    ASSERT_TRUE(DispatchUntil([&] {
        shot = Screenshot(host->GetWindowId(), kWidth, kHeight);
        const std::optional<float> centre = shot.empty() ? std::nullopt : LabelCentre(shot.data(), kWidth, 1);
        return centre && std::abs(*centre - labelX) < 2.0f;
    })) << "label at " << labelX;
    SaveForReview(shot, kWidth, kHeight, 1, "alt-solo-drag");
    EXPECT_NEAR(*LabelCentre(shot.data(), kWidth, 1), labelX, 1.5f);
    // The band's peak is drawn in the curve's colour at its column, near the gain's row.
    const int peakRow = static_cast<int>(std::lround(services->MagToPixel(controller->GetGain())));
    bool orange = false;
    // Seven rows around the peak, cut to the image. Red above 200 rules out the background, and
    // blue below 100 rules out the white label.
    for (int y = std::max(0, peakRow - 3); y <= std::min(kHeight - 1, peakRow + 3); ++y) {
        const std::uint32_t p = shot[static_cast<std::size_t>(y * kWidth + static_cast<int>(labelX))];
        orange = orange || (((p >> 16) & 255) > 200 && (p & 255) < 100);
    }
    EXPECT_TRUE(orange) << "no curve near row " << peakRow;

    // The same window drawn off screen at scale 2: the label in the same place.
    {
        // The button is still held, so this drawing has the label too. The image is 800 x 400
        // pixels, and LabelCentre divides by 2, so its result compares directly with labelX.
        UI::BaseMemoryDrawContext twice{XqCore::Private::String("twice")};
        twice.Resize({kWidth, kHeight}, 2.0f);
        UI::DrawWindow(twice, root->GetBackingView());
        SaveForReview(*twice.GetBuffer(), "alt-solo-drag", 2);
        const UI::Native::DIBSection& b = *twice.GetBuffer();
        const std::optional<float> centre = LabelCentre(b.bits, b.stride, 2);
        ASSERT_TRUE(centre);
        EXPECT_NEAR(*centre, labelX, 1.0f);
    }

    ASSERT_TRUE(server->Xdotool("mouseup 1 keyup alt"));
    // The release alone ends the audition; the frequency and gain are not put back to their values
    // from before the press.
    ASSERT_TRUE(DispatchUntil([&] { return !controller->IsActive(); }));
    EXPECT_FLOAT_EQ(controller->GetFrequency(), hz) << "the release keeps the band where it was";
    ASSERT_TRUE(DispatchUntil([&] {
        // An empty screenshot is not accepted as a missing label, and its data must not be read.
        shot = Screenshot(host->GetWindowId(), kWidth, kHeight);
        return !shot.empty() && !LabelCentre(shot.data(), kWidth, 1);
    })) << "the label goes with the audition";
}

} // namespace
} // namespace AltSoloViewX11Test
