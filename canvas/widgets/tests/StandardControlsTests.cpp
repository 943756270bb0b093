#include "canvas/core/StandardControlCreators.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/widgets/SimpleCheckBox.h"
#include "canvas/widgets/SimpleScrollBar.h"
#include "canvas/widgets/StandardWidgets.h"
#include "canvas/widgets/Text.h"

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

TEST(StandardControls, LayoutsMakeSimpleCheckBoxesWithoutText)
{
    UI::InstallStandardWidgets();
    CanvasTest::Scene s;
    UI::WindowFactory& factory = s.canvas.GetWindowFactory();
    UI::Window* made = factory.CreateWindow(String("SimpleCheckBox"), &s.frame, String("Bypass"));
    auto* box = dynamic_cast<UI::SimpleCheckBox*>(made);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetLabel().IsEmpty());
    EXPECT_EQ(factory.GetTypeName(box->GetDesignInterface()).value_or(String()).StdString(), "SimpleCheckBox");
}
