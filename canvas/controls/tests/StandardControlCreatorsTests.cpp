/*
 * Checks that installing the standard widgets and controls fills the process-wide creator slots
 * with the expected classes. Each slot is called in turn on a fresh scene, and the window it
 * returns is tested by its dynamic type. Two slots are expected to stay empty and return null.
 */
#include "canvas/controls/ComboBox.h"
#include "canvas/controls/ControlClasses.h"
#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/StandardControlCreators.h"
#include "canvas/widgets/SimpleCheckBox.h"
#include "canvas/widgets/SimpleFocusIndicator.h"
#include "canvas/widgets/SimpleScrollBar.h"
#include "canvas/widgets/SimpleSliderGroup.h"
#include "canvas/widgets/SimpleToolTip.h"
#include "canvas/widgets/Splitter.h"
#include "canvas/widgets/StandardWidgets.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using XqCore::Private::String;

// The eleven slots of the process-wide defaults once the control libraries are in: nine make the
// framework's plain controls, the name-and-text and the name slots stay empty.
TEST(StandardControlCreators, DefaultsFillNineSlotsWithThePlainControls)
{
    // Both installs come before the slots are called, since they are what fills the defaults.
    UI::InstallStandardWidgets();
    UI::InstallStandardControls();
    const UI::StandardControlCreators& c = UI::StandardControlCreators::GetDefaults();
    WidgetTest::WidgetScene s;
    UI::Frame* f = &s.frame;
    std::unique_ptr<UI::Window> made;
    // Takes ownership of the window and deletes the one before it. The second argument is a null
    // pointer used only for its type. An empty slot fails the check, as a dynamic_cast of null
    // gives null.
    auto is = [&](UI::Window* window, auto* type) {
        made.reset(window);
        return dynamic_cast<std::remove_pointer_t<decltype(type)>*>(window) != nullptr;
    };
    EXPECT_TRUE(is(c.CreateFocusIndicator(f), static_cast<::Canvas::SimpleFocusIndicator*>(nullptr)));
    EXPECT_TRUE(is(c.CreateToolTip(f, nullptr), static_cast<UI::SimpleToolTip*>(nullptr)));
    EXPECT_TRUE(is(c.CreatePushButton(f, nullptr, String("b"), String("OK"), String()),
                   static_cast<UI::SimplePushButton*>(nullptr)));
    EXPECT_TRUE(is(c.CreateScrollBar(f, nullptr, String("s"), UI::Vertical), static_cast<UI::SimpleScrollBar*>(nullptr)));
    EXPECT_TRUE(is(c.CreateComboBox(f, nullptr, String("c"), String(), nullptr), static_cast<UI::ComboBox*>(nullptr)));
    EXPECT_TRUE(is(c.CreateCheckBox(f, nullptr, String("k"), String("On")), static_cast<UI::SimpleCheckBox*>(nullptr)));
    // Compared directly, because an empty slot returns no window to own.
    EXPECT_EQ(c.CreateNameAndText(f, nullptr, String("n"), String("t")), nullptr);
    EXPECT_TRUE(is(c.CreateSplitter(f, nullptr, String("p"), UI::Horizontal, true),
                   static_cast<UI::SimpleSplitter*>(nullptr)));
    EXPECT_EQ(c.CreateNamed(f, nullptr, String("n")), nullptr);
    EXPECT_TRUE(is(c.CreateSliderGroup(f, nullptr, String("g"), String("Gain"), UI::Horizontal, nullptr),
                   static_cast<UI::SimpleSliderGroup*>(nullptr)));
    // Deletes the last window while the scene and its frame still exist.
    made.reset();
}

} // namespace
