/*
 * Exercises the classes that turn a FlexItemView into a control: enabled state, tooltip, and the
 * focus and tooltip rectangles. Tests change state through the control and read it back from its
 * backing window. Where a control also has a "ToolTip" property, text travels both ways between
 * property and window, and a count of property changes shows that one change isn't stored twice.
 */
#include "canvas/core/Window.h"
#include "controller/Trackable.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/UIControl.h"

#include "GlassScene.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

namespace UIControlTest {

using namespace Glass;
using GlassTest::R;
using XqCore::Private::String;

class Control : public FlexItemView, public UIControl {
public:
    using FlexItemView::FlexItemView;
    // Counts the notifications, so a call that changes nothing can be told from a real change.
    void OnEnabledChanged() override { ++changes; }
    int changes = 0;
};

// A control that carries "ToolTip", as buttons and knobs do.
class TipControl : public FlexItemView, public UIControl, public HasToolTipProperties<TipControl> {
public:
    // Both bases declare didSet, so the using declarations below are needed to make the name
    // unambiguous in this class.
    TipControl(MVTag tag, const Rect& frame) : FlexItemView(tag, frame), HasToolTipProperties(this) {}
    using FlexItemView::didSet;
    using HasToolTipProperties<TipControl>::didSet;
};

TEST(CanDisable, TheBackingWindowTakesTheStateAndTheDisabledAlpha)
{
    auto control = View::Make<Control>(R(0, 0, 10, 10));
    UI::Window& backing = *control->GetBackingView();
    EXPECT_TRUE(control->IsEnabled());

    control->SetEnabled(false);
    EXPECT_FALSE(backing.IsEnabled());
    EXPECT_FALSE(control->IsEnabled());
    EXPECT_EQ(backing.GetOwnAlpha(), 135);
    EXPECT_EQ(backing.GetEffectiveAlpha(), 135);
    EXPECT_EQ(control->changes, 1);
    control->SetEnabled(false);
    EXPECT_EQ(control->changes, 1);
    control->SetEnabled(true);
    EXPECT_EQ(backing.GetOwnAlpha(), 255);
    EXPECT_EQ(control->changes, 2);

    // An own alpha set through "Alpha" is replaced directly; the property keeps its value.
    backing.SetAlpha(200);
    ASSERT_EQ(backing.GetOwnAlpha(), 200);
    // The control is enabled already, so no change is reported, yet the window's own alpha still
    // goes back from 200 to 255.
    control->SetEnabled(true);
    EXPECT_EQ(backing.GetOwnAlpha(), 255);
    EXPECT_EQ(backing.GetEffectiveAlpha(), 255);
    EXPECT_EQ(backing.GetValue<unsigned int>(String("Alpha")).value, 200u);
    EXPECT_EQ(control->changes, 2);
}

TEST(HasToolTip, TheTextReachesTheWindowAndAToolTipPropertyWhereThereIsOne)
{
    auto plain = View::Make<Control>(R(0, 0, 10, 10));
    plain->SetToolTip("plain tip");
    EXPECT_EQ(plain->GetToolTip(), "plain tip");
    // Setting a tooltip must not add the property to a view that lacks it.
    EXPECT_EQ(plain->GetPropertyHolder()->FindProperty(String("ToolTip")), nullptr);

    auto control = View::Make<TipControl>(R(0, 0, 10, 10));
    Trackable tracker;
    int stores = 0;
    control->GetPropertyHolder()->GetPropertyChangedSignal(String("ToolTip")).Connect(tracker, [&] {
        ++stores;
    });
    // The explicit length keeps the NUL. The window's text ends there, as "ab", while the property
    // holds all five characters.
    control->SetToolTip(std::string("ab\0cd", 5));
    EXPECT_EQ(control->GetToolTip(), "ab");
    EXPECT_EQ(control->GetPropertyValue<ToolTipProperties::ToolTip>(), std::string("ab\0cd", 5));
    EXPECT_EQ(stores, 1);

    // From the property (a layout file, the design tools): the window follows, the property is
    // not written again.
    SetProperty<ToolTipProperties::ToolTip>(*control, "from layout");
    EXPECT_EQ(control->GetToolTip(), "from layout");
    // One more store, from SetProperty itself; a window update that wrote back would make it 3.
    EXPECT_EQ(stores, 2);
    EXPECT_EQ(control->GetApplyDepth(), 0);
    control->SetToolTip("");
    EXPECT_EQ(control->GetToolTip(), "");
    EXPECT_EQ(control->GetPropertyValue<ToolTipProperties::ToolTip>(), "");
}

TEST(UIControl, FocusAndToolTipRectanglesFollowTheView)
{
    auto root = View::Make<View>(R(100, 100, 300, 300));
    auto parent = View::Make<View>(R(10, 20, 200, 200));
    auto control = View::Make<Control>(R(3, 4, 30, 40));
    root->AddChild(parent);
    parent->AddChild(control);
    EXPECT_EQ(control->GetToolTipRect(), R(0, 0, 30, 40));
    // Offsets add up through the parent, 10 + 3 and 20 + 4, and the root's own 100, 100 is left
    // out. The tooltip rectangle above starts at the control's own origin.
    EXPECT_EQ(control->GetFocusRect(), R(13, 24, 30, 40));
    // std::get throws if the variant holds another alternative, so this also checks that the
    // answer is a CanFocus pointer, though a null one.
    EXPECT_EQ(std::get<CanFocus*>(control->FocusTargetForDirection(1)), nullptr);
    EXPECT_FALSE(control->IsFocusLeaf());
}

} // namespace UIControlTest
