/*
 * Checks how the slider group base finds the float parameter it controls, by key path in the frame
 * or by pointer, and that values set on it reach that parameter unrounded but clamped to its
 * range.
 */
#include "canvas/widgets/SliderGroupBase.h"

#include "canvas/core/tests/WindowFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

namespace {

using XqCore::Private::String;

class Group : public UI::SliderGroupBase {
public:
    Group(UI::Frame* frame, const char* keyPath) : SliderGroupBase(frame, nullptr, String("g"), String(keyPath)) {}
    Group(UI::Frame* frame, Controller::FloatParam* p) : SliderGroupBase(frame, nullptr, String("g"), p) {}
    String GetLabelText() override { return String(); }
    UI::Window* GetControlWindow() override { return this; }
};

} // namespace

TEST(SliderGroupBase, BindsItsFloatParameterOrADefaultAndPassesValuesToIt)
{
    CanvasTest::Scene s;
    Controller::FloatParamMemory gain(2.0f, {-10.0f, 10.0f});
    // The key has to be in the frame before the group that looks it up is built.
    s.frame[String("gain")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&gain));
    Group bound(&s.frame, "gain");
    EXPECT_EQ(bound.GetController(), &gain);
    bound.SetControllerValue(0.123456f);
    EXPECT_EQ(gain.GetValue(), 0.123456f);
    bound.SetControllerValue(50.0f);
    EXPECT_EQ(gain.GetValue(), 10.0f);
    // An unknown key and a null pointer both end in a default parameter at 0 with a maximum of 1.
    // The null is typed to pick the parameter constructor over the key path one.
    for (Group* g : {new Group(&s.frame, "missing"), new Group(&s.frame, static_cast<Controller::FloatParam*>(nullptr))}) {
        EXPECT_NE(g->GetController(), &gain);
        EXPECT_EQ(g->GetController()->GetValue(), 0.0f);
        EXPECT_EQ(g->GetController()->GetValueRange().max, 1.0f);
        EXPECT_EQ(g->GetTypeName().StdString(), "SliderGroupBase");
        EXPECT_FALSE(g->ExposesChildrenToAccessibility());
        EXPECT_NE(Vuzizi::AsFocusable(g), nullptr);
    }
}
