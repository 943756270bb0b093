/*
 * Drives an EQ curve view in a real X11 window through a resize and checks that the screen shows
 * the curves at the new size after one paint. No reference image is stored: the same view tree is
 * drawn off screen into memory, and a screenshot has to match it to within one step per colour
 * channel. The counts of paints and filter designs are taken before the resize, so what is added
 * afterwards belongs to the resize alone. Sizes are in view units, and native pixels are those
 * times the scale.
 */
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "canvas/x11/HostWindowX11.h"
#include "glass/core/tests/GlassOnX11.h"
#include "glass/draw/DrawContext.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/EQCurveView.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "glass/plot/SpectrumViewServices.h"

#include "EQBandReporter.h"
#include "PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace EQCurveViewX11Test {
namespace {

using Rect = Glass::View::Rect;
using EQCurveTest::Make;
namespace E = Glass::EQCurveViewProperties;
namespace Eq = DSP::Shared::EqualizerIIR;

constexpr float kRate = 48000.0f;

// The pane an EQ curve view sits in: a dark background, painted once per pass (counted), whose
// scales and curve view take its size at every layout, as a spectrum pane's do.
class ScalePane : public Glass::View {
public:
    ScalePane(MVTag tag, const Rect& frame) : View(tag, frame)
    {
        PlotTest::SetUpFrequencyScale(freq, static_cast<int>(frame.size.width), kRate);
        PlotTest::SetUpMagScale(mag, static_cast<int>(frame.size.height), -18.0f, 18.0f);
    }
    void Draw(const Rect&, Glass::DrawContext& context) override
    {
        // Counted on entry, so a raised count says that a pass has begun, not that its pixels have
        // reached the screen.
        if (!offScreen)
            ++paints;
        context.fillColor = Glass::Color{0.1f, 0.12f, 0.16f, 1.0f};
        context.FillRect(GetBounds());
    }

    // The test hands the addresses of both scales to the view services, so the pane has to outlive
    // their use.
    UI::FreqScale freq{"f"};
    UI::MagScale mag{"m"};
    std::shared_ptr<Glass::EQCurveView> curves;
    // Paints on the server's window; off-screen drawings of the tree are not counted.
    int paints = 0;
    bool offScreen = false;

protected:
    void layoutChildren() override
    {
        // Fitting comes before the base layout, so the children are laid out from frames and
        // scales that already match the new bounds.
        Fit();
        View::layoutChildren();
    }

private:
    void Fit()
    {
        const Rect b = GetBounds();
        // Both scales get their extents before the curve view gets its frame, so anything the view
        // works out on a frame change maps to the new size. The view is tested for null because
        // the pane exists before its curves are assigned.
        freq.SetPixelExtent(static_cast<int>(b.Width()));
        mag.SetPixelExtent(static_cast<int>(b.Height()));
        if (curves)
            curves->SetFrame(b);
    }
};

// Four bands on a window of the test's X server at scale 1 or 2. The test resizes the native
// window as a host does; the next paint is the view at its new size, whole, in one pass.
class EQCurveViewOnX11 : public GlassTest::GlassOnX11, public ::testing::WithParamInterface<int> {
protected:
    // The scale is set while the fixture is constructed, before the test body creates its window.
    EQCurveViewOnX11() { ServeAtScale(GetParam()); }
};

TEST_P(EQCurveViewOnX11, AResizedWindowRedrawsTheCurvesAtTheNewSizeInOnePass)
{
    const int scale = GetParam();
    Glass::RegisterPlotPropertyTypes();
    window = std::make_shared<Glass::Window>(Rect(40, 30, 240, 300), canvas, nullptr, Glass::Window::Options{});
    auto pane = Glass::View::Make<ScalePane>(Rect(0, 0, 240, 300));
    auto services = std::make_shared<Glass::SpectrumViewServices>(&pane->freq, &pane->mag, kRate);
    auto reporter = std::make_shared<EQCurveTest::BandReporter>(
        std::vector<EQCurveTest::Band>{Make(Eq::kBell, 1000, 9, 2), Make(Eq::kLowShelf, 120, 4, 0.7),
                                       Make(Eq::kHighShelf, 6000, -6, 1), Make(Eq::kHighPass, 40, 0, 0.7)});
    reporter->selected = {1};
    // Made at the view factory's size; the pane's first layout gives it its place, and with it the
    // composite and the fill lines.
    auto view = Glass::View::Make<Glass::EQCurveView>(Rect(0, 0, 100, 100));
    (void)Glass::SetProperty<E::FilterCurvesColorPalette>(*view, EQCurveTest::TwoHuePalette());
    (void)Glass::SetProperty<E::DrawCenterline>(*view, true);
    (void)Glass::SetProperty<E::CenterlineColor>(*view, Glass::Color{0.5f, 0.5f, 0.5f, 1.0f});
    (void)Glass::SetProperty<E::FillCompositeCurve>(*view, true);
    (void)Glass::SetProperty<E::CompositeCurveFillColor>(*view, Glass::Color{1.0f, 1.0f, 1.0f, 0.15f});
    (void)Glass::SetProperty<E::CompositeCurveStrokeWidth>(*view, 2.0f);
    pane->curves = view;
    // The pane places its child by frame in Fit, so flex layout is turned off.
    pane->SetFlexEnabled(false);
    pane->AddChild(view);
    view->Initialize(services, reporter);
    window->SetRootView(pane);
    window->Show();
    auto* host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    // Every pixel size below is multiplied by the scale, so a window at another factor would make
    // the later comparisons meaningless.
    ASSERT_EQ(host->GetScaleFactor(), static_cast<float>(scale));
    const std::uint32_t id = host->GetWindowId();

    // What the window should show at a size: the same tree drawn off screen.
    const auto expected = [&](int width, int height) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("expected")};
        target.Resize({width, height}, static_cast<float>(scale));
        // The flag is up just for this drawing, which keeps it out of the paint count that the
        // one-pass check relies on.
        pane->offScreen = true;
        UI::DrawWindow(target, pane->GetBackingView());
        pane->offScreen = false;
        const UI::Native::DIBSection& b = *target.GetBuffer();
        std::vector<std::uint32_t> pixels;
        // Rows are stepped by the buffer's stride and copied out at exactly width times scale,
        // giving the packed layout a screenshot is compared with. Alpha is forced to opaque.
        for (int y = 0; y < height * scale; ++y)
            for (int x = 0; x < width * scale; ++x)
                pixels.push_back(b.bits[y * b.stride + x] | 0xFF000000u);
        return pixels;
    };
    const auto worstChannel = [](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        // Images of different size score 255, so a short or empty screenshot can't pass the limit
        // of 1. Alpha is left out: 0xFF102030 against 0xFF112030 gives 1 and passes.
        int worst = a.size() == b.size() ? 0 : 255;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (int shift : {0, 8, 16})
                worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 255) -
                                                 static_cast<int>((b[i] >> shift) & 255)));
        return worst;
    };
    ASSERT_TRUE(DispatchUntil([&] { return pane->paints > 0; }));
    std::vector<std::uint32_t> shot;
    const std::vector<std::uint32_t> before = expected(240, 300);
    // Screenshots are repeated until one matches, because the paint count rises before the picture
    // is on screen.
    ASSERT_TRUE(DispatchUntil([&] {
        shot = Screenshot(id, 240 * scale, 300 * scale);
        return worstChannel(shot, before) <= 1;
    })) << "the first paint";
    SaveForReview(shot, 240 * scale, 300 * scale, scale, "eq-curve-before-resize");

    const int paintsBefore = pane->paints;
    // The reporter keeps separate design counts, so they are summed here for a baseline.
    const int designsBefore = [&] {
        int n = 0;
        for (int d : reporter->staticDesigns)
            n += d;
        return n;
    }();
    // The native window is sized in pixels: at scale 2, 720 by 400 pixels make a view of 360 by
    // 200.
    ASSERT_TRUE(server->Xdotool("windowsize " + std::to_string(id) + " " + std::to_string(360 * scale) + " " +
                                std::to_string(200 * scale)));
    // Both conditions are needed, since the bounds can change before the paint that uses them.
    ASSERT_TRUE(DispatchUntil([&] { return pane->GetBounds().Width() == 360.0f && pane->paints > paintsBefore; }));
    EXPECT_EQ(view->GetBounds(), Rect(0, 0, 360, 200));
    const std::vector<std::uint32_t> after = expected(360, 200);
    ASSERT_TRUE(DispatchUntil([&] {
        shot = Screenshot(id, 360 * scale, 200 * scale);
        return worstChannel(shot, after) <= 1;
    })) << "the paint at the new size";
    // Read after the picture has matched, so a second pass that ran in the meantime would show up
    // here.
    EXPECT_EQ(pane->paints, paintsBefore + 1) << "one pass";
    // The composite reaches the new right edge, and the window shows its white line there.
    const std::vector<Glass::CurveView::Point> composite = view->GetCompositeCurve()->GetPoints();
    ASSERT_FALSE(composite.empty());
    // The last point lies on the last unit of a 360-wide view, counted from 0. A curve left at the
    // old size would end further left.
    EXPECT_EQ(composite.back().x, 359.0f);
    // Pixel rows grow downwards, so a larger y than that of 0 dB means a cut.
    ASSERT_GT(composite.back().y, services->MagToPixel(0.0f)) << "the high shelf cuts";
    bool white = false;
    // Two units in from the last point, at 359, the stroke is surely present; at scale 2 this is
    // column 714 of 720. The search spans four units above and below the end point, because the
    // curve may still slope there.
    const int column = 357 * scale;
    for (int row = static_cast<int>(composite.back().y - 4) * scale; row <= (composite.back().y + 4) * scale; ++row) {
        const std::uint32_t p = shot[static_cast<std::size_t>(row * 360 * scale + column)];
        // The limit of 200 tells the white stroke from its surroundings: the background under the
        // 0.15 white fill comes to about 60 to 73, and the gray centerline to about 128.
        white = white || (((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 200 && (p & 255) > 200);
    }
    EXPECT_TRUE(white) << "no composite line at the right edge";
    SaveForReview(shot, 360 * scale, 200 * scale, scale, "eq-curve-resized");
    int designs = 0;
    for (int d : reporter->staticDesigns)
        designs += d;
    // The total includes the off-screen drawing at the new size, so that drawing must not cause
    // designs of its own.
    EXPECT_EQ(designs - designsBefore, 4) << "each band designed once for the new size";
}

// The suffix gives the two runs the distinct names Scale1 and Scale2.
INSTANTIATE_TEST_SUITE_P(Scales, EQCurveViewOnX11, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& p) { return "Scale" + std::to_string(p.param); });

} // namespace
} // namespace EQCurveViewX11Test
