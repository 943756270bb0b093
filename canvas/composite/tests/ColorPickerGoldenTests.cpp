/*
 * Draws a colour picker at 400 x 300 in three set-ups and compares each drawing with a stored
 * image. Every case builds its own root and picker, sets colour, component and control mode,
 * draws, and deletes the root before the next case uses the same frame.
 */
#include "canvas/composite/ColorPicker.h"
#include "canvas/controls/ComboBox.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/tests/RealFontScene.h"

#include <gtest/gtest.h>

namespace {

using XqCore::Private::String;

using ColorPickerLook = WidgetTest::RealFontScene;

// The whole picker on a half-transparent blue, in both control modes and with the saturation
// strip; text is compared loosely.
TEST_F(ColorPickerLook, ModesMatchTheGoldenImages)
{
    struct Case {
        const char* golden;
        unsigned int mode;
        std::uint32_t component;
    };
    for (const Case& c : {Case{"color-picker-gradient.png", 0, 0}, Case{"color-picker-sliders.png", 1, 0},
                          Case{"color-picker-saturation.png", 0, 1}}) {
        SCOPED_TRACE(c.golden);
        auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", UI::Rect{0, 399, 0, 299}, 0xFF303030u);
        auto* picker = new UI::ColorPicker(&s.frame, root, String("picker"));
        picker->SetGeometry(0, 0, 400, 300);
        picker->SetPickedColor(0xC0336699u);
        picker->SelectActiveComponent(c.component);
        // Mode 0 is the picker's starting mode, so only the slider case has to go through the
        // combo box.
        if (c.mode)
            picker->GetControlModeComboBox()->ChooseItem(c.mode);
        XqTest::CompareWithGolden(c.golden, *WidgetTest::DrawInto(root, {400, 300}), 24);
        delete root;
    }
}

} // namespace
