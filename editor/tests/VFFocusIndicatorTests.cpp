#include "editor/VFFocusIndicator.h"

#include "PluginCore/Plugin/PluginFactory.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/core/Window.h"
#include "editor/CanvasServices.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace VFFocusIndicatorTests {

namespace {

using UI::Rect;

// numpy draws the marks from their description: for an indicator of width w and height h at
// (ox, oy) in a grey image, the corner marks (style 0) or side arrows (style 1), one line after
// another, each pixel from the first point to the second inclusive, white at alpha 200 with no
// anti-aliasing, blended over what is there (so the pixels where two lines meet get it twice);
// with clip set, only inside the indicator.
const char* kMarksOracle = R"(
import sys, numpy as np
iw, ih, grey, ox, oy, w, h, style, clip = [int(float(v)) for v in sys.stdin.read().split()]
W, H = w - 1, h - 1
if style == 0:
    lines = [((0, 0), (0, 5)), ((0, H - 5), (0, H)), ((W, 0), (W, 5)), ((W, H - 5), (W, H)),
             ((0, 0), (5, 0)), ((0, H), (5, H)), ((W - 5, 0), (W, 0)), ((W - 5, H), (W, H))]
elif style == 1:
    m = (H + 1) // 2
    lines = [((-13, m), (-3, m)), ((-8, m - 5), (-3, m)), ((-8, m + 5), (-3, m)),
             ((W + 3, m), (W + 13, m)), ((W + 8, m - 5), (W + 3, m)), ((W + 8, m + 5), (W + 3, m))]
else:
    lines = []
img = np.full((ih, iw), float(grey))
for (x0, y0), (x1, y1) in lines:
    n = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(n + 1):
        x = ox + x0 + (x1 - x0) * i // n if n else ox + x0
        y = oy + y0 + (y1 - y0) * i // n if n else oy + y0
        inside = ox <= x < ox + w and oy <= y < oy + h
        if 0 <= x < iw and 0 <= y < ih and (inside or not clip):
            img[y, x] = np.round((255 * 200 + img[y, x] * 55) / 255)
print(' '.join(str(int(v)) for v in img.ravel()))
)";

// A window whose indicator style is chosen by the test.
class Styled : public CanvasTest::TestWindow {
public:
    Styled(UI::Frame* frame, Rect rect, int style) : TestWindow(frame, nullptr, "styled", rect, 0xff000000u), m_style(style)
    {
        fill = false;
    }
    int GetFocusIndicatorStyle() override { return m_style; }

private:
    int m_style;
};

// A canvas themed as the plug-in's editor themes it, with one attached frame.
struct ThemedScene {
    UI::Canvas canvas;
    CanvasTest::FakeHost host;
    std::unique_ptr<UI::Frame> frame;

    ThemedScene()
    {
        UI::InstallCanvasServices();
        XqPluginCore::PluginFactory::Instance()->SetCanvasTheme(&canvas);
        frame = std::make_unique<UI::Frame>(&canvas);
        CanvasTest::AttachFrame(*frame, host);
    }
    UI::VFFocusIndicator* Indicator() { return dynamic_cast<UI::VFFocusIndicator*>(frame->GetFocusIndicatorWindow()); }
};

// The grey channel (blue) of every pixel, row by row.
std::vector<int> Grey(const UI::OffscreenMemoryDrawContext& dc, int width, int height)
{
    const auto& px = *dc.GetBuffer();
    std::vector<int> grey;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey.push_back(static_cast<int>(px.bits[y * px.stride + x] & 0xffu));
    return grey;
}

void ExpectMarks(const std::vector<int>& drawn, int iw, int ih, int ox, int oy, const Rect& indicator, int style,
                 bool clip)
{
    const auto expected = XqTest::RunNumberOracle(
        kMarksOracle, XqTest::NumberLines({{double(iw), double(ih), 32.0, double(ox), double(oy),
                                            double(indicator.Width()), double(indicator.Height()), double(style),
                                            double(clip)}}));
    ASSERT_EQ(expected.size(), drawn.size());
    int bad = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i)
        if (std::abs(drawn[i] - static_cast<int>(expected[i])) > 1 && bad++ < 6)
            ADD_FAILURE() << "style " << style << " at " << i % iw << "," << i / iw << ": " << drawn[i] << " vs "
                          << expected[i];
}

TEST(VFFocusIndicator, TheEditorsCanvasThemeMakesItTheFramesIndicator)
{
    ThemedScene s;
    UI::VFFocusIndicator* indicator = s.Indicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->GetName().StdString(), "FocusIndicator");
    EXPECT_FALSE(indicator->IsVisible());
    XqPluginCore::PluginFactory::Instance()->SetCanvasTheme(nullptr); // nothing to theme, no crash
}

TEST(VFFocusIndicator, CornerMarksSurroundTheFocusRectangleTwoPixelsOut)
{
    struct Case {
        Rect focus;
        Rect indicator;
    };
    const Case cases[] = {
        {{10, 39, 20, 31}, {8, 41, 18, 33}}, // 34 x 16: W 33, H 15
        {{10, 12, 20, 26}, {8, 14, 18, 28}}, // 7 x 11: the marks of each side overlap
        {{10, 10, 20, 20}, {8, 12, 18, 22}}, // 5 x 5: marks reach past the far side, clipped there
    };
    for (const Case& c : cases) {
        ThemedScene s;
        auto* focused = new Styled(s.frame.get(), c.focus, 0);
        s.frame->SetFocusWindowFromKeyboard(focused);
        UI::VFFocusIndicator* indicator = s.Indicator();
        ASSERT_NE(indicator, nullptr);
        ASSERT_TRUE(indicator->IsVisible());
        EXPECT_EQ(indicator->GetRect(), c.indicator);
        Rect adjusted = c.focus;
        indicator->AdjustFocusRect(adjusted);
        EXPECT_EQ(adjusted, c.indicator);

        auto dc = std::make_unique<UI::OffscreenMemoryDrawContext>(XqCore::Private::String("test"));
        dc->Resize({60, 50}, 1.0f);
        dc->FillRect({0, 59, 0, 49}, UI::DrawContext::DrawMode::Fill, 0xff202020u, 255);
        UI::DrawWindow(*dc, indicator);
        ExpectMarks(Grey(*dc, 60, 50), 60, 50, c.indicator.left, c.indicator.top, c.indicator, 0, true);
        delete focused;
    }
}

// The arrows lie outside the indicator's own rectangle: drawn straight into a context whose
// offset brings them into view.
TEST(VFFocusIndicator, StyleOneDrawsSideArrowsAndOtherStylesNothing)
{
    for (const int style : {1, 2, -1}) {
        ThemedScene s;
        auto* focused = new Styled(s.frame.get(), {40, 69, 20, 31}, style);
        s.frame->SetFocusWindowFromKeyboard(focused);
        UI::VFFocusIndicator* indicator = s.Indicator();
        ASSERT_NE(indicator, nullptr);
        EXPECT_EQ(indicator->GetLastKey(), style);
        auto dc = std::make_unique<UI::OffscreenMemoryDrawContext>(XqCore::Private::String("test"));
        dc->Resize({70, 30}, 1.0f);
        dc->FillRect({0, 69, 0, 29}, UI::DrawContext::DrawMode::Fill, 0xff202020u, 255);
        dc->SetOffset({16, 4});
        indicator->DrawLayer(*dc);
        ExpectMarks(Grey(*dc, 70, 30), 70, 30, 16, 4, indicator->GetRect(), style, false);
        delete focused;
    }
}

} // namespace

} // namespace VFFocusIndicatorTests
