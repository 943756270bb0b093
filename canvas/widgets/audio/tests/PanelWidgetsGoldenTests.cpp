/*
 * Draws one panel of audio widgets at scale 1 and 2 and compares the results with stored images.
 * Both passes build the same window tree under a fresh root, draw it through that root and delete
 * it, so no widget state carries over from one scale to the next. The grip's image files are set
 * up once, before the loop, and serve both passes.
 */
#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/Hyperlink.h"
#include "canvas/widgets/audio/Legend.h"
#include "canvas/widgets/audio/MagTicksView.h"
#include "canvas/widgets/audio/MarigalDivider.h"
#include "canvas/widgets/audio/MarigalToolTip.h"
#include "canvas/widgets/audio/RGBASlider.h"
#include "canvas/widgets/audio/ResizeButton.h"
#include "canvas/widgets/audio/tests/AudioWidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using XqCore::Private::String;
using XqCore::Private::checked_value;

using RealFontPanels = AudioWidgetTest::RealFontTest;

// Legend, link, divider, colour sliders, tick views, tool tip and resize grip side by side.
TEST_F(RealFontPanels, PanelWidgetsMatchGoldenImages)
{
    ControlTest::ImageFolder images{"grip.png 16 16 noise\ngrip-hover.png 16 16 f0a020ff\n"};
    for (float scale : {1.0f, 2.0f}) {
        // Rect takes left, right, top, bottom with inclusive edges, so this root is 240 x 150, the
        // size passed to DrawInto below.
        auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", UI::Rect{0, 239, 0, 149}, 0xff30343au);

        auto* legend = new UI::Legend(&s.frame, root, String("Legend"));
        legend->SetRightAligned(false);
        legend->AddItem(0xFF777777u, String("Hidden"), checked_value<std::uint32_t>(0xFFE0E0E0u));
        legend->AddItem(0xFFBB0000u, String("Disabled"), {});
        legend->AddItem(0xFF00BB00u, String("Layout"), checked_value<std::uint32_t>(0xFFE0E0E0u));
        legend->Relayout();
        legend->SetItemOn(1, false);
        legend->SetItemFill(2, checked_value<float>(0.5f));

        auto* link = new UI::Hyperlink(&s.frame, root, String("Manual"), String("Read the manual"),
                                       String("https://example.invalid/manual"));
        link->SetPosition(4, 24);

        auto* rule = new UI::MarigalDivider(&s.frame, root, String("Rule"));
        rule->SetColor(0xFF808080u);
        rule->SetGeometry(0, 44, 240, 1);

        auto* red = new UI::RGBASlider(&s.frame, root, String("Red"), 0);
        // The geometry goes before the position, because resizing a slider rescales the position
        // it already has.
        red->SetGeometry(4, 50, 120, 20);
        red->SetBaseColor(0xFF4080C0u);
        // With one argument SetPosition sets the slider's value, not its place in the parent.
        // Column 60 of 120 gives 60 x 255 / 120 = 127.5, rounded to 128, which the readout text
        // repeats.
        red->SetPosition(60);
        red->SetReadoutText(String("128"));
        auto* alpha = new UI::RGBASlider(&s.frame, root, String("Alpha"), 3);
        alpha->SetGeometry(4, 76, 120, 25);
        alpha->SetBaseColor(0xFF4080C0u);
        alpha->SetPosition(90);
        alpha->GetReadout()->Hide();

        auto* ticks = new UI::MagTicksView(&s.frame, root, String("Mag Ticks"), {-60, -50, -40, -30, -20, -10, 0});
        ticks->SetColor(0xFFC0C0C0u);
        ticks->SetGeometry(170, 50, 16, 61);
        auto* flat = new UI::MagTicksView(&s.frame, root, String("Flat Ticks"), {-100, -10, 0, 10, 100});
        flat->SetValue<UI::Orientation>(String("Orientation"), UI::Horizontal);
        flat->SetColor(0xFFC0C0C0u);
        flat->SetGeometry(190, 50, 45, 10);
        flat->SetEnabled(false);

        auto* tip = new UI::MarigalToolTip(&s.frame);
        // The tool tip is constructed without a parent, so it has to be attached to the root to be
        // drawn with the other widgets.
        tip->SetParent(root);
        tip->SetText(String("Drag to resize\nthe editor"));
        tip->SetPosition(4, 112);

        auto* grip = new UI::ResizeButton(&s.frame, root, String("Resize Indicator"), String("grip.png"),
                                          String("grip-hover.png"));
        // The button takes its 16 x 16 size from the image, so it covers 222-237 by 132-147 and
        // leaves two pixels to the root's right and bottom edges.
        grip->SetPosition(222, 132);

        auto dc = WidgetTest::DrawInto(root, {240, 150}, scale);
        XqTest::CompareWithGolden(scale == 1.0f ? "panel-widgets.png" : "panel-widgets@2x.png", *dc, 24);
        delete root;
    }
}

} // namespace
