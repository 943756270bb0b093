/*
 * Checks the table of replaceable functions through which a canvas creates its controls. A
 * process-wide default table seeds the canvases, and each test then swaps entries in a canvas's
 * own table, calls the matching create function and looks at what the installed lambda saw or
 * returned. The defaults are shared by the whole process, so the fixture saves them before a test
 * body and restores them afterwards.
 */
#include "canvas/core/FocusIndicatorOverlay.h"
#include "canvas/core/StandardControlCreators.h"
#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace CanvasTest;
using UI::StandardControlCreators;
using XqCore::Private::String;

// Hands a null parent to its base, so the parent check on the finished overlay holds by
// construction; the argument recorded by the creator is the stronger check.
class Indicator : public UI::FocusIndicatorOverlay {
public:
    explicit Indicator(UI::Frame* frame) : UI::FocusIndicatorOverlay(frame, nullptr) {}
};

// Puts the process-wide defaults back after a test changed them.
class ControlCreators : public ::testing::Test {
protected:
    // A test's lambdas capture its local variables by reference, so one left in the defaults would
    // refer to dead objects when a later test called it.
    void TearDown() override { StandardControlCreators::GetMutableDefaults() = saved; }
    StandardControlCreators saved = StandardControlCreators::GetDefaults();
};

} // namespace

TEST_F(ControlCreators, CanvasesCopyTheDefaultsAndChangeOnlyTheirOwn)
{
    std::vector<std::string> log;
    StandardControlCreators::GetMutableDefaults().SetCheckBoxCreator(
        [&](UI::Frame*, UI::Window*, String name, String text) -> UI::CheckBox* {
            log.push_back("default " + name.StdString() + " " + text.StdString());
            return nullptr;
        });
    // Both scenes are built after the default is replaced, so their canvases start out with the
    // logging creator.
    Scene a, b;
    a.canvas.GetControlCreators().SetCheckBoxCreator(
        [&](UI::Frame*, UI::Window*, String name, String) -> UI::CheckBox* {
            log.push_back("themed " + name.StdString());
            return nullptr;
        });
    a.canvas.GetControlCreators().CreateCheckBox(&a.frame, nullptr, String("x"), String("X"));
    b.canvas.GetControlCreators().CreateCheckBox(&b.frame, nullptr, String("y"), String("Y"));
    // This goes through the defaults directly: "default z Z" shows that the change made on a's
    // table did not reach them.
    StandardControlCreators::GetDefaults().CreateCheckBox(&b.frame, nullptr, String("z"), String("Z"));
    EXPECT_EQ(log, (std::vector<std::string>{"themed x", "default y Y", "default z Z"}));
}

TEST_F(ControlCreators, EmptySlotsCreateNothingAndSettersTakeTheirSource)
{
    Scene s;
    StandardControlCreators& creators = s.canvas.GetControlCreators();
    EXPECT_EQ(creators.CreateFocusIndicator(&s.frame), nullptr);
    EXPECT_EQ(creators.CreateNamed(&s.frame, nullptr, String("n")), nullptr);
    EXPECT_EQ(
        creators.CreateSliderGroup(&s.frame, nullptr, String("g"), String(), UI::Orientation(0), nullptr),
        nullptr);

    int calls = 0;
    // A named variable rather than a temporary, so that it can be inspected after being moved into
    // the setter.
    StandardControlCreators::PushButtonCreator button = [&](UI::Frame*, UI::Window*, String name, String a,
                                                            String b) -> UI::PushButton* {
        ++calls;
        EXPECT_EQ(name.StdString() + a.StdString() + b.StdString(), "okOKCancel");
        return nullptr;
    };
    creators.SetPushButtonCreator(std::move(button));
    EXPECT_FALSE(button);
    creators.CreatePushButton(&s.frame, nullptr, String("ok"), String("OK"), String("Cancel"));
    EXPECT_EQ(calls, 1);
    // Setting null empties the slot again: the next create call returns null and the count stays
    // at 1.
    creators.SetPushButtonCreator(nullptr);
    EXPECT_EQ(creators.CreatePushButton(&s.frame, nullptr, String("ok"), String(), String()), nullptr);
    EXPECT_EQ(calls, 1);
}

TEST_F(ControlCreators, TheFocusIndicatorNeverGetsAParent)
{
    Scene s;
    auto* root = new TestWindow(&s.frame, nullptr, "root");
    // Starts as a non-null window, so finding null later proves that the creator ran and was given
    // no parent.
    UI::Window* parentSeen = root;
    s.canvas.GetControlCreators().SetFocusIndicatorCreator(
        [&](UI::Frame* frame, UI::Window* parent) -> UI::FocusIndicatorOverlay* {
            parentSeen = parent;
            return new Indicator(frame);
        });
    UI::FocusIndicatorOverlay* made = s.canvas.GetControlCreators().CreateFocusIndicator(&s.frame);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(parentSeen, nullptr);
    EXPECT_EQ(made->GetParent(), nullptr);
    delete made;
}
