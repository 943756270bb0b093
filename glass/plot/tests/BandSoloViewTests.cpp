/*
 * Checks a view that darkens the frequencies outside a band while solo is on. The fixture connects
 * four parameters and a frequency scale to the view; tests write the parameters and then either
 * read the rendered alpha or count the areas marked for redraw. References are gradients drawn by
 * cairo and stored golden images.
 */
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "controller/ParamMemoryStorage.h"
#include "glass/core/tests/GlassScene.h"
#include "glass/plot/BandSoloView.h"

#include "PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace BandSoloViewTest {

using Glass::BandSoloView;
template <class T> using Param = Controller::Param<T>;

// The type follows from the argument, so MakeParam(1000.0f) is a float parameter; the band index
// names std::int32_t explicitly. The parameter owns its storage.
template <class T> std::unique_ptr<Param<T>> MakeParam(T value)
{
    return std::make_unique<Param<T>>(std::make_unique<Controller::ParamMemoryStorage<T>>(value));
}

// The view is as wide as the scale's 1000 pixels, so a column of the image is a pixel of the
// scale. Rendering needs little height, as the shade varies from left to right.
struct Scene {
    Scene()
    {
        scale->SetLimits({0.0f, 48000.0f});
        scale->SetScaleType(UI::FREQ_SCALE_LOG);
        scale->SetPixelExtent(1000);
        scale->SetLaneCount(1);
        scale->SetRange({20.0f, 20000.0f});
        view = Glass::View::Make<BandSoloView>(Glass::View::Rect(0, 0, 1000, 4));
        view->SetFrequencyScale(scale);
        // The view gets plain pointers in the order enable, index, low, high. The members are
        // declared before the view and so are destroyed after it.
        view->SetBandSoloControllers({enable.get(), index.get(), low.get(), high.get()});
    }
    // Tests place cutoffs by pixel through this, also outside the view, with -100 or 1200.
    float Hz(double pixel) const { return static_cast<float>(scale->PixelToHz(0, pixel, false)); }
    std::shared_ptr<UI::FreqScale> scale = std::make_shared<UI::FreqScale>("f");
    std::unique_ptr<Param<bool>> enable = MakeParam(false);
    std::unique_ptr<Param<std::int32_t>> index = MakeParam<std::int32_t>(0);
    std::unique_ptr<Param<float>> low = MakeParam(1000.0f), high = MakeParam(5000.0f);
    std::shared_ptr<BandSoloView> view;
};

// Reads the top row of the image: at scale 1 the first 1000 values are its columns, with alpha in
// the highest byte.
std::vector<int> Alphas(BandSoloView& view)
{
    std::vector<int> alphas;
    const std::vector<std::uint32_t> pixels = PlotTest::Pixels(view, 1.0f);
    for (int x = 0; x < 1000; ++x)
        alphas.push_back(static_cast<int>(pixels[static_cast<std::size_t>(x)] >> 24));
    return alphas;
}

// The same two pad gradients of black at 0.6 filled by cairo on a 1000 x 1 surface.
const char* kCairo = R"(
import cairo
s = cairo.ImageSurface(cairo.FORMAT_ARGB32, 1000, 1); c = cairo.Context(s)
for x0, x1, a0, a1, rx, rw in ((155, 200, 0.6, 0, 0, 200), (600, 645, 0, 0.6, 600, 400)):
    g = cairo.LinearGradient(x0, 0, x1, 0); g.set_extend(cairo.EXTEND_PAD)
    g.add_color_stop_rgba(0, 0, 0, 0, a0); g.add_color_stop_rgba(1, 0, 0, 0, a1)
    c.rectangle(rx, 0, rw, 1); c.set_source(g); c.fill()
d = s.get_data()
print('A', ' '.join(str(d[4 * x + 3]) for x in range(1000)))
)";

// The fades lie outside the band and are 45 pixels long: from column 155 down to nothing at the
// low cutoff 200, and from the high cutoff 600 up to full at 645.
TEST(BandSoloView, ShadesOutsideTheBandWithPadGradientsLikeCairo)
{
    Scene s;
    s.low->SetValue(s.Hz(200));
    s.high->SetValue(s.Hz(600));
    for (const int a : Alphas(*s.view))
        ASSERT_EQ(a, 0); // off draws nothing
    s.enable->SetValue(true);
    const std::vector<int> alphas = Alphas(*s.view);
    const auto rows = PlotTest::NumberRows(kCairo, "");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 1000u);
    for (int x = 0; x < 1000; ++x)
        EXPECT_NEAR(alphas[x], rows[0][x], 1.0) << x;
    // Full shade is 0.6 * 255 = 153. Column 100 lies before the first fade and column 900 after
    // the second, where padding continues the end colour; column 400 is inside the band.
    EXPECT_EQ(alphas[100], 153);
    EXPECT_EQ(alphas[400], 0);
    EXPECT_EQ(alphas[900], 153);
}

TEST(BandSoloView, CutoffsOutsideTheViewLeaveTheirShadeEmpty)
{
    Scene s;
    s.enable->SetValue(true);
    // Solo is on, but the left shade would end before column 0 and the right one begin after
    // column 999, so no pixel is touched.
    s.low->SetValue(s.Hz(-100));
    s.high->SetValue(s.Hz(1200));
    for (const int a : Alphas(*s.view))
        EXPECT_EQ(a, 0);
}

// The shade over a 240-pixel band from 300 Hz to 3 kHz, its soft edges reaching into the band.
TEST(BandSoloView, ShadeMatchesItsGoldenAtScaleOneAndTwo)
{
    Scene s;
    // The scale's extent and the view's frame change together, or the cutoffs would land at the
    // wrong columns.
    s.scale->SetPixelExtent(240);
    s.view->SetFrame(Glass::View::Rect(0, 0, 240, 40));
    s.enable->SetValue(true);
    s.low->SetValue(300.0f);
    s.high->SetValue(3000.0f);
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("solo")};
        // The view keeps its 240 x 40 units; at scale 2 the image has 480 x 80 pixels.
        target.Resize({240, 40}, scale);
        UI::DrawWindow(target, s.view->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "band-solo@1x.png" : "band-solo@2x.png", target, 1);
    }
}

TEST(BandSoloView, EnableAndCutoffsRedrawTheViewButTheBandIndexDoesNot)
{
    // Two different scenes: this one supplies the window and the frame that collects dirty areas,
    // the one below the view and its parameters.
    GlassTest::Scene scene;
    Scene s;
    auto root = scene.window->GetRootView();
    root->SetFlexEnabled(false);
    root->AddChild(s.view);
    s.view->SetFrame(Glass::View::Rect(0, 0, 1000, 4));
    // Layout runs and old dirty areas are cleared before the write, so the number returned counts
    // what the write alone caused.
    const auto changed = [&scene](auto&& write) {
        scene.frame.LayoutGlassViewsIfNeeded();
        scene.frame.ClearDirtyRects();
        write();
        return scene.frame.GetDirtyRects().size();
    };
    EXPECT_EQ(changed([&] { s.enable->SetValue(true); }), 1u);
    EXPECT_EQ(changed([&] { s.low->SetValue(500.0f); }), 1u);
    EXPECT_EQ(changed([&] { s.high->SetValue(8000.0f); }), 1u);
    EXPECT_EQ(changed([&] { s.index->SetValue(3); }), 0u);
    // Switching off needs a redraw as well, to remove the shade.
    EXPECT_EQ(changed([&] { s.enable->SetValue(false); }), 1u);

    // Parameters replaced: the old ones no longer reach the view.
    auto enable = MakeParam(true);
    // Three of the parameters may be null. The old low parameter still exists in the scene and can
    // be written, so the 0 below shows that the view has let go of it.
    s.view->SetBandSoloControllers({enable.get(), nullptr, nullptr, nullptr});
    EXPECT_EQ(changed([&] { s.low->SetValue(700.0f); }), 0u);
    EXPECT_EQ(changed([&] { enable->SetValue(false); }), 1u);
}

} // namespace BandSoloViewTest
