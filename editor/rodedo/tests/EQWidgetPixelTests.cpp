/*
 * Draws the add-node button and a selected EQ node into memory and holds their pixels against two
 * kinds of reference: a picture that an embedded Python script draws with cairo, and stored golden
 * images. The colours sent to cairo are read from the widget itself, so the cairo tests judge
 * shape and position and follow a changed default colour, whereas the golden images hold fixed
 * pixels. Each widget is first brought into its state through mouse events or setters, and that
 * state is asserted before its pixels are taken.
 */
#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "controller/ParamMemory.h"
#include "editor/rodedo/AddNodeButton.h"
#include "editor/rodedo/EQBandController.h"
#include "editor/rodedo/EQNode.h"
#include "glass/core/Event.h"
#include "glass/plot/CurveView.h"
#include "glass/plot/tests/PlotTestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace WidgetPixelTest {

using Mouse = Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent>;

// pycairo draws the add-node circle and plus sign: the disc of radius 10 about (20, 20) filled and
// stroked at 1.5, then the two arms of 5; colours as given, premultiplied BGRA bytes out.
constexpr const char* kCairo = R"PY(
import sys, cairo
scale, fill, stroke, plus = sys.stdin.read().split('|')
scale = int(scale); fill, stroke, plus = ([float(v) for v in c.split()] for c in (fill, stroke, plus))
s = cairo.ImageSurface(cairo.FORMAT_ARGB32, 40 * scale, 40 * scale); c = cairo.Context(s)
c.scale(scale, scale); c.set_line_width(1.5)
c.arc(20, 20, 10, 0, 6.283185307179586); c.set_source_rgba(*fill); c.fill_preserve()
c.set_source_rgba(*stroke); c.stroke()
c.set_source_rgba(*plus)
c.move_to(20, 15); c.line_to(20, 25); c.stroke()
c.move_to(15, 20); c.line_to(25, 20); c.stroke()
s.flush(); d = s.get_data()
print('P', ' '.join(str(v) for v in d))
)PY";

// The order is the one set_source_rgba takes. Blanks separate the channels because the scripts cut
// their input at '|' first and then split each colour at whitespace.
std::string Rgba(const Glass::Color& c)
{
    return fmt::format("{} {} {} {}", c.red, c.green, c.blue, c.alpha);
}

// The largest difference of any channel between our premultiplied pixels and cairo's bytes.
int WorstDifference(const std::vector<std::uint32_t>& ours, const std::vector<double>& cairo)
{
    // At scale 1 the 40 by 40 button gives 1600 pixels, so cairo must send 6400 values.
    EXPECT_EQ(cairo.size(), 4 * ours.size());
    // EXPECT_EQ records a failure but does not stop, so this return keeps the loop from indexing
    // past the shorter list. 255 is the largest difference a byte can have and lies above both
    // tests' tolerances.
    if (cairo.size() != 4 * ours.size())
        return 255;
    int worst = 0;
    // Byte k of a pixel is taken from the low end upwards, which matches the blue, green, red,
    // alpha order of cairo's bytes. For 0xFF566068, k = 0 gives 0x68 (blue) and k = 3 gives 0xFF
    // (alpha).
    for (std::size_t i = 0; i < ours.size(); ++i)
        for (int k = 0; k < 4; ++k)
            worst = std::max(worst, std::abs(static_cast<int>((ours[i] >> (8 * k)) & 0xFF) -
                                             static_cast<int>(cairo[4 * i + k])));
    return worst;
}

// The idle and the pressed circle at scale 1 and 2 against cairo: alpha and colour channels
// within 32 levels on stroke edges (the kit's stroke coverage goes through its gamma table); a
// misplaced circle or arm differs by far more.
TEST(AddNodeButtonPixels, CircleAndPlusMatchCairo)
{
    namespace ABP = Rodedo::AddButtonProperties;
    // An ASSERT that fails in here leaves the whole test, so the remaining combinations of state
    // and scale do not run.
    for (const bool pressed : {false, true})
        for (const int scale : {1, 2}) {
            auto root = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 40, 40));
            root->SetFlexEnabled(false);
            auto curve = Glass::View::Make<Glass::CurveView>(Glass::View::Rect(0, 0, 40, 40));
            // A level line at y = 20 across the full width gives the button a curve to sit on. The
            // curve view itself is hidden, so its own line does not mix with the button's pixels.
            curve->SetPoints({{0.0f, 20.0f}, {40.0f, 20.0f}});
            curve->SetVisible(false);
            auto button = Glass::View::Make<Rodedo::AddNodeButton>(Glass::View::Rect(0, 0, 40, 40));
            root->AddChild(curve);
            root->AddChild(button);
            button->SetCurveView(curve);
            // The pointer is 4 below the curve, yet cairo's circle is centred on (20, 20): the
            // button has to appear on the curve and not under the pointer.
            Mouse move(Glass::MouseEvent{{20.0f, 24.0f}, 0, 0, 0}, Glass::ModifierEvent{});
            button->MouseMoved(move);
            ASSERT_TRUE(button->IsShown());
            if (pressed) {
                // The press comes after the move because the move is what makes the button show;
                // it lands on the centre of the circle.
                Mouse press(Glass::MouseEvent{{20.0f, 20.0f}, 1, 0, 1}, Glass::ModifierEvent{});
                button->MouseDown(press);
                ASSERT_TRUE(button->IsPressed());
            }
            // Fill and stroke each have an active and an inactive colour, while the plus sign uses
            // one colour in both states. Picking the wrong pair would show as a difference over
            // the whole disc.
            const Glass::Color fill = pressed ? button->GetPropertyValue<ABP::FillActiveColor>()
                                              : button->GetPropertyValue<ABP::FillInactiveColor>();
            const Glass::Color stroke = pressed ? button->GetPropertyValue<ABP::StrokeActiveColor>()
                                                : button->GetPropertyValue<ABP::StrokeInactiveColor>();
            const auto rows = PlotTest::NumberRows(
                kCairo, fmt::format("{}|{}|{}|{}", scale, Rgba(fill), Rgba(stroke),
                                    Rgba(button->GetPropertyValue<ABP::PlusColor>())));
            // Guards rows[0] below: a script that printed nothing would leave no row to read.
            ASSERT_EQ(rows.size(), 1u);
            const int worst = WorstDifference(PlotTest::Pixels(*root, static_cast<float>(scale)), rows[0]);
            // Measured: 26 at scale 1 and 11 at scale 2, on the strokes' edges only.
            EXPECT_LE(worst, 32) << "pressed " << pressed << " at scale " << scale;
        }
}

// The idle and the pressed circle side by side.
TEST(AddNodeButtonPixels, StatesMatchTheirGoldenAtScaleOneAndTwo)
{
    auto root = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 80, 40));
    root->SetFlexEnabled(false);
    std::vector<std::shared_ptr<Glass::View>> keep;
    for (int i = 0; i < 2; ++i) {
        // The first cell starts at x = 0 and the second at 40, each with its own curve and button.
        // Only the second is pressed, at (60, 20).
        const float x = 40.0f * static_cast<float>(i);
        auto curve = Glass::View::Make<Glass::CurveView>(Glass::View::Rect(x, 0, 40, 40));
        curve->SetPoints({{0.0f, 20.0f}, {40.0f, 20.0f}});
        curve->SetVisible(false);
        auto button = Glass::View::Make<Rodedo::AddNodeButton>(Glass::View::Rect(x, 0, 40, 40));
        root->AddChild(curve);
        root->AddChild(button);
        button->SetCurveView(curve);
        Mouse move(Glass::MouseEvent{{x + 20.0f, 22.0f}, 0, 0, 0}, Glass::ModifierEvent{});
        button->MouseMoved(move);
        if (i == 1) {
            Mouse press(Glass::MouseEvent{{x + 20.0f, 20.0f}, 1, 0, 1}, Glass::ModifierEvent{});
            button->MouseDown(press);
        }
        // Checked after the press as well, so the pressed button must still be showing when the
        // picture is taken.
        ASSERT_TRUE(button->IsShown());
    }
    // The logical size stays 80 by 40 and only the scale changes, so the second picture has 160 by
    // 80 pixels and needs a golden image of its own.
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("add")};
        target.Resize({80, 40}, scale);
        UI::DrawWindow(target, root->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "add-node@1x.png" : "add-node@2x.png", target, 1);
    }
}

// A selected node with its Q handles, arrows off, label hidden: the line between the handles, the
// handles 11 x 11 shrunk by the stroke, and the body of diameter V - 4, all at stroke 1.5.
constexpr const char* kNodeCairo = R"PY(
import sys, math, cairo
scale, d, outline, inactive = sys.stdin.read().split('|')
scale = int(scale); d = float(d); outline, inactive = ([float(v) for v in c.split()] for c in (outline, inactive))
s = cairo.ImageSurface(cairo.FORMAT_ARGB32, 122 * scale, 67 * scale); c = cairo.Context(s)
c.scale(scale, scale); c.set_line_width(1.5)
cx, cy = 61, 33.5
c.set_source_rgba(*outline); c.move_to(cx - d, cy); c.line_to(cx + d, cy); c.stroke()
for x in (cx - d, cx + d):
    c.arc(x, cy, (11 - 3) / 2, 0, 2 * math.pi); c.set_source_rgba(*inactive); c.fill_preserve()
    c.set_source_rgba(*outline); c.stroke()
c.arc(cx, cy, (23 - 4) / 2, 0, 2 * math.pi); c.set_source_rgba(*outline); c.fill_preserve(); c.stroke()
s.flush(); print('P', ' '.join(str(v) for v in s.get_data()))
)PY";

// The band supplies the Q that the handles stand for, and the handles are asserted only once the
// node has both a band and the selection.
TEST(EQNodePixels, SelectedBodyAndQHandlesMatchCairo)
{
    namespace NP = Rodedo::EQNodeProperties;
    // Declared before the controller and the nodes because the band options hold only its address;
    // it is therefore destroyed after them.
    Controller::FloatParamMemory q{1.0f, {0.1f, 10.0f}};
    Rodedo::EQBandControllerOptions band;
    band.q = &q;
    Rodedo::EQController eq({band});
    for (const int scale : {1, 2}) {
        // The 20 by 20 given here is not the size compared. Cairo's surface is 122 by 67 with the
        // node centred at (61, 33.5), and the size check in WorstDifference fails if the node's
        // own picture has another pixel count.
        auto node = Glass::View::Make<Rodedo::EQNode>(Glass::View::Rect(0, 0, 20, 20));
        (void)Glass::SetProperty<NP::DrawDynamicArrows>(*node, false);
        node->SetBandController(eq.GetBand(0));
        node->SetSelected(true);
        ASSERT_TRUE(node->AreQHandlesShown());
        // The handle distance comes from the node, so cairo puts the handles at 61 - d and 61 + d
        // for whatever distance the node reports. The test thus compares the drawing with that
        // distance and does not fix its value for a Q of 1.
        const auto rows = PlotTest::NumberRows(
            kNodeCairo, fmt::format("{}|{}|{}|{}", scale, node->GetQOffset(),
                                    Rgba(node->GetPropertyValue<NP::EnabledColor>()),
                                    Rgba(node->GetPropertyValue<NP::InactiveColor>())));
        ASSERT_EQ(rows.size(), 1u);
        // Measured: 33 at scale 1, on stroke edges.
        EXPECT_LE(WorstDifference(PlotTest::Pixels(*node, static_cast<float>(scale)), rows[0]), 40) << scale;
    }
}

} // namespace WidgetPixelTest
