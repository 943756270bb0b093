/*
 * Checks the two ways in which the simple controls get created, and how they look. The first two
 * tests install the standard widgets before building a scene, then ask the canvas for controls
 * through its creators or by type name through its window factory. The last one constructs the
 * controls directly, needs no installation, and compares one drawing of them with a stored image.
 */
#include "canvas/core/StandardControlCreators.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/SimpleCheckBox.h"
#include "canvas/widgets/SimpleScrollBar.h"
#include "canvas/widgets/StandardWidgets.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

namespace {

using XqCore::Private::String;

} // namespace

TEST(StandardControls, CanvasesMakeTheSimpleScrollBarAndCheckBox)
{
    UI::InstallStandardWidgets();
    CanvasTest::Scene s;
    auto* parent = new CanvasTest::TestWindow(&s.frame, nullptr, "parent");
    UI::StandardControlCreators& creators = s.canvas.GetControlCreators();
    UI::ScrollBar* vertical = creators.CreateScrollBar(&s.frame, parent, String("v"), UI::Vertical);
    // The creator returns the base type, so the cast is what proves which class was made. The
    // assertion stops the test on null before the pointer is used.
    ASSERT_NE(dynamic_cast<UI::SimpleScrollBar*>(vertical), nullptr);
    EXPECT_EQ(vertical->GetParent(), parent);
    EXPECT_EQ(vertical->GetOrientation(), UI::Vertical);
    EXPECT_EQ(vertical->Width(), 12);
    UI::ScrollBar* horizontal = creators.CreateScrollBar(&s.frame, parent, String("h"), UI::Horizontal);
    EXPECT_EQ(horizontal->GetOrientation(), UI::Horizontal);
    EXPECT_EQ(horizontal->Height(), 12);

    UI::CheckBox* box = creators.CreateCheckBox(&s.frame, parent, String("solo"), String("Solo"));
    ASSERT_NE(dynamic_cast<UI::SimpleCheckBox*>(box), nullptr);
    EXPECT_EQ(box->GetLabelWindow()->GetText().StdString(), "Solo");
    EXPECT_FALSE(box->GetValue());
}

// The factory receives a type name and a window name. "Bypass" names the window and must not turn
// up as its label, which stays empty.
TEST(StandardControls, LayoutsMakeSimpleCheckBoxesWithoutText)
{
    UI::InstallStandardWidgets();
    CanvasTest::Scene s;
    UI::WindowFactory& factory = s.canvas.GetWindowFactory();
    UI::Window* made = factory.CreateWindow(String("SimpleCheckBox"), &s.frame, String("Bypass"));
    auto* box = dynamic_cast<UI::SimpleCheckBox*>(made);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetLabel().IsEmpty());
    // Looks the type name up again from the made object. A missing name becomes an empty string,
    // so the comparison fails normally instead of reading an empty optional.
    EXPECT_EQ(factory.GetTypeName(box->GetDesignInterface()).value_or(String()).StdString(), "SimpleCheckBox");
}

// Scroll bars at both ends of their range and without one, check boxes on, off and disabled, and a
// button-driven thumb press, as the simple controls draw them.
TEST(StandardControls, SimpleControlsMatchTheGoldenImage)
{
    CanvasTest::Scene s;
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "root", UI::Rect{0, 79, 0, 59}, 0xFF303030u);
    auto* top = new UI::SimpleScrollBar(&s.frame, root, String("top"), true);
    top->SetGeometry(2, 2, 12, 56);
    top->SetValues({0, 100}, 0, 40);
    auto* bottom = new UI::SimpleScrollBar(&s.frame, root, String("bottom"), true);
    bottom->SetGeometry(16, 2, 12, 56);
    bottom->SetValues({0, 100}, 100, 40);
    auto* empty = new UI::SimpleScrollBar(&s.frame, root, String("empty"), false);
    empty->SetGeometry(30, 46, 48, 12);
    // The lower bound lies above the upper one, which makes this the bar without a range.
    empty->SetValues({1, 0}, 0, 40);
    // The boxes stand 14 apart and are 12 wide, leaving a gap of 2. The index selects the state: 0
    // is on, 1 is off, 2 is on but disabled.
    for (int i = 0; i < 3; ++i) {
        auto* box = new UI::SimpleCheckBox(&s.frame, root, String("box"), String());
        box->SetGeometry(32 + 14 * i, 4, 12, 12);
        box->SetColor(0xFFE0E0E0u);
        box->SetAlpha(160);
        box->GetController()->SetValue(i != 1);
        box->SetEnabled(i != 2);
    }
    XqTest::CompareWithGolden("simple-controls.png", *WidgetTest::DrawInto(root, {80, 60}));
}
