/*
 * Checks a controller that puts one linked parameter in front of each member parameter and uses a
 * bool parameter as the switch. With the switch on, a write to a linked parameter goes to all
 * members inside one shared gesture; with it off, only to the member it stands for. The fixture's
 * members log their hooks and stores in one common list, so the tests can compare the exact order
 * across members. The last tests build members that call back into their own linked parameter and
 * check that such a cycle ends.
 */
#include "controller/AbsoluteLinkController.h"
#include "controller/ParamMemory.h"
#include "controller/ReporterAndSetterStorage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Controller::AbsoluteLinkController;
using Controller::BoolParamMemory;
using Controller::EnumParamMemory;
using Controller::FloatParam;
using Controller::FloatParamMemory;
using Log = std::vector<std::string>;

// Writes its name with each gesture hook and store into a log shared with the other members, which
// makes the interleaving between x and y visible. The log must outlive the member.
class Member : public FloatParamMemory {
public:
    Member(const char* name, Log* log, value_range<float> range)
        : FloatParamMemory(0.0f, range, "px"), m_name(name), m_log(log)
    {
    }

protected:
    void BeginGesture() override { m_log->push_back(m_name + " begin"); }
    void EndGesture() override { m_log->push_back(m_name + " end"); }
    void StoreValue(float v) override
    {
        // Logged here, after clamping: a linked write of 7 shows up as "y =5" because y's range
        // ends at 5.
        m_log->push_back(m_name + " =" + std::to_string(int(v)));
        FloatParamMemory::StoreValue(v);
    }

private:
    std::string m_name;
    Log* m_log;
};

// Declaration order matters: log comes before the members that point to it, and members and link
// come before the controller that is built from them. The ranges differ on purpose, 0 to 10 and 0
// to 5, so that a shared value can be clamped differently.
struct Fixture : ::testing::Test {
    Log log;
    Member x{"x", &log, {0, 10}};
    Member y{"y", &log, {0, 5}};
    BoolParamMemory link{true};
    FloatParam* members[2] = {&x, &y};
    AbsoluteLinkController<FloatParam> controller{array_ref<FloatParam*>(members), &link};
};

TEST_F(Fixture, LinkedParametersStandForTheirMembers)
{
    // Valid indexes are 0 and 1; one past the end gives null.
    EXPECT_EQ(nullptr, controller.GetLinkedParam(2));
    ASSERT_EQ(2u, controller.GetLinkedParams().size());
    FloatParam* lx = controller.GetLinkedParam(0);
    EXPECT_EQ(controller.GetLinkedParams()[1], controller.GetLinkedParam(1));
    EXPECT_EQ(XqCore::Private::String("px"), lx->GetUnit());
    EXPECT_EQ((value_range<float>{0, 10}), lx->GetValueRange());
    // Changes the member after the controller was built, to show that the range is not a copy
    // taken at construction.
    x.SetValueRange({0, 20});
    EXPECT_EQ((value_range<float>{0, 20}), lx->GetValueRange()) << "float form follows the member";
}

TEST_F(Fixture, SwitchOnWritesEveryMemberInsideOneGesture)
{
    Trackable t;
    std::vector<float> heardX, heardY;
    controller.GetLinkedParam(0)->GetValueChangedSignal().Connect(
        t, [&](const float& v) { heardX.push_back(v); });
    controller.GetLinkedParam(1)->GetValueChangedSignal().Connect(
        t, [&](const float& v) { heardY.push_back(v); });
    controller.GetLinkedParam(0)->SetValue(7.0f);
    // Both gestures open before the first store and close after the last one, so no member is
    // written outside a gesture. The 7 fits x but is cut to 5 by y.
    EXPECT_EQ((Log{"x begin", "y begin", "x =7", "y =5", "x end", "y end"}), log);
    EXPECT_EQ(7.0f, x.GetValue());
    EXPECT_EQ(5.0f, y.GetValue());
    EXPECT_EQ(std::vector<float>{7.0f}, heardX);
    EXPECT_EQ(std::vector<float>{5.0f}, heardY);

    controller.GetLinkedParam(1)->SetValue(7.0f); // clamped to y's range first
    // The 7 is cut to 5 by y before it is shared, so x gets 5 although its own range would take 7.
    // The linked parameter that is written decides the value.
    EXPECT_EQ(5.0f, x.GetValue());
    EXPECT_EQ(5.0f, y.GetValue());
}

TEST_F(Fixture, SwitchOffWritesOnlyItsOwnMember)
{
    link.SetValue(false);
    // The 9 is clamped to 5, and x sees neither a gesture nor a store.
    controller.GetLinkedParam(1)->SetValue(9.0f);
    EXPECT_EQ((Log{"y begin", "y =5", "y end"}), log);
    EXPECT_EQ(0.0f, x.GetValue());
    link.SetValue(true);
    EXPECT_EQ(0.0f, x.GetValue()) << "switching changes no member by itself";
}

TEST_F(Fixture, GestureRulesWithSomeMembersAlreadyOpen)
{
    // Opens x alone, so that the linked gesture below meets one open and one closed member.
    auto own = x.Grab();
    log.clear();
    auto handle = controller.GetLinkedParam(1)->Grab();
    EXPECT_EQ((Log{"x begin", "y begin"}), log) << "every member gets a handle, open ones included";
    // Both handles are dropped before the next part, so that it starts with no gesture open.
    own.reset();
    handle.reset();
    log.clear();

    // This time both members are open before the linked parameter is grabbed, unlike the half-open
    // case above.
    auto hx = x.Grab(), hy = y.Grab();
    log.clear();
    auto none = controller.GetLinkedParam(0)->Grab();
    EXPECT_TRUE(log.empty()) << "all members open: no handle";
}

TEST_F(Fixture, EndingAnyLinkedGestureEndsAll)
{
    auto h0 = controller.GetLinkedParam(0)->Grab();
    log.clear();
    auto h1 = controller.GetLinkedParam(1)->Grab(); // all members are open already
    h1.reset();
    // The second handle ends the gestures that the first one began: handles on linked parameters
    // are not counted.
    EXPECT_EQ((Log{"x end", "y end"}), log);
    h0.reset();
    // The log is unchanged, so releasing h0 later does not end the members a second time.
    EXPECT_EQ((Log{"x end", "y end"}), log);
}

TEST_F(Fixture, DirectMemberWritesStayWithTheirLinkedParameter)
{
    Trackable t;
    std::vector<float> heardX, heardY;
    controller.GetLinkedParam(0)->GetValueChangedSignal().Connect(
        t, [&](const float& v) { heardX.push_back(v); });
    controller.GetLinkedParam(1)->GetValueChangedSignal().Connect(
        t, [&](const float& v) { heardY.push_back(v); });
    // Bypasses the controller: even with the switch on, a direct write to x is heard on its own
    // linked parameter but not copied to y.
    x.SetValue(3.0f);
    EXPECT_EQ(std::vector<float>{3.0f}, heardX);
    EXPECT_TRUE(heardY.empty());
    EXPECT_EQ(0.0f, y.GetValue());
}

TEST_F(Fixture, ResetWritesTheMembersDefaultToAll)
{
    // The default 4 lies in both ranges, so both members can take it unclamped.
    x.SetDefaultValue(4.0f);
    controller.GetLinkedParam(0)->ResetToDefault();
    EXPECT_EQ(4.0f, x.GetValue());
    EXPECT_EQ(4.0f, y.GetValue());
    controller.GetLinkedParam(0)->SetDefaultValue(1.0f);
    // Still 4, the default set on x, and not the 1 just given to the linked parameter.
    EXPECT_EQ(4.0f, controller.GetLinkedParam(0)->GetDefaultValue()) << "queries keep answering the member's";
}

TEST(AbsoluteLinkController, EmptyRange)
{
    BoolParamMemory link(true);
    // A controller over no members is valid; index 0 is then already out of range.
    AbsoluteLinkController<FloatParam> controller(array_ref<FloatParam*>(), &link);
    EXPECT_EQ(nullptr, controller.GetLinkedParam(0));
    EXPECT_TRUE(controller.GetLinkedParams().empty());
}

TEST(AbsoluteLinkController, EnumFormKeepsConstructionCopiesButMemberNames)
{
    const char* names[] = {"a", "b", "c"};
    EnumParamMemory member{array_ref<const char*>(names)};
    BoolParamMemory link(true);
    Controller::EnumParam* members[] = {&member};
    AbsoluteLinkController<Controller::EnumParam> controller(members, &link);
    auto* linked = controller.GetLinkedParam(0);
    // Narrows the member after the linked parameter took its range, so the two now disagree: 0 to
    // 2 outside, 0 to 1 inside.
    member.SetValueRange({0, 1});
    EXPECT_EQ((value_range<unsigned>{0, 2}), linked->GetValueRange());
    EXPECT_EQ(XqCore::Private::String("b"), linked->GetValueName(1));
    EXPECT_EQ(XqCore::Private::String(""), linked->GetValueName(2))
        << "names follow the member's current range";
    // The 2 passes the linked parameter's older range and is then cut to 1 by the member.
    linked->SetValue(2);
    EXPECT_EQ(1u, member.GetValue()) << "the member clamps with its own range";
}

TEST(AbsoluteLinkController, BoolFormFollowsMember)
{
    BoolParamMemory a(false), b(true), link(true);
    Controller::BoolParam* members[] = {&a, &b};
    AbsoluteLinkController<Controller::BoolParam> controller(members, &link);
    EXPECT_TRUE(controller.GetLinkedParam(1)->GetValue());
    // The switch is on, so b is written too, although it already holds true.
    controller.GetLinkedParam(0)->SetValue(true);
    EXPECT_TRUE(a.GetValue());
    EXPECT_TRUE(b.GetValue());
}

// A member whose storage writes back through a linked parameter closes a cycle of links.
TEST(AbsoluteLinkController, CycleOfLinksIsRefused)
{
    BoolParamMemory link(true);
    FloatParamMemory plain(0.0f, {0, 10});
    // Filled in later: the linked parameter exists only once the controller is built, and the
    // controller needs the looping member first.
    Controller::FloatParam* target = nullptr;
    int setterCalls = 0;
    // The deleter does nothing because plain lives on the stack; it must be declared before
    // looping so that it outlives the storage using it.
    auto reporter = std::shared_ptr<Controller::ValueReporter<float>>(&plain, [](auto*) {});
    FloatParam looping(std::make_unique<Controller::ReporterAndSetterStorage<float>>(reporter, [&](float v) {
        // Each pass through the cycle counts here, so a cycle that is cut late shows up as a
        // number and not only as a stack overflow.
        ++setterCalls;
        plain.SetValue(v);
        if (target)
            target->SetValue(v);
    }));
    looping.SetValueRange({0, 10});
    FloatParam* members[] = {&looping, &plain};
    AbsoluteLinkController<FloatParam> controller(members, &link);
    target = controller.GetLinkedParam(0);
    target->SetValue(3.0f);
    EXPECT_EQ(3.0f, plain.GetValue());
    // An upper bound, not an exact count: what matters is that the recursion stops after a few
    // calls with the value stored.
    EXPECT_LE(setterCalls, 4);

    // With the switch off the cycle is still there, since target stands for looping itself, and
    // the write must still arrive.
    link.SetValue(false);
    target->SetValue(6.0f);
    EXPECT_EQ(6.0f, plain.GetValue());
}

// A member whose gesture opens one on its own linked parameter.
class GestureLooper : public FloatParamMemory {
public:
    GestureLooper() : FloatParamMemory(0.0f, {0, 10}) {}
    FloatParam* target = nullptr;
    int begins = 0;

protected:
    // Grabbing the linked parameter asks it to open a gesture on this same member, which would
    // call BeginGesture again without end if the cycle were not refused.
    void BeginGesture() override
    {
        ++begins;
        if (target)
            m_handle = target->Grab();
    }
    // Lets go of the inner handle together with the outer gesture, so that none stays open after
    // the write.
    void EndGesture() override { m_handle.reset(); }

private:
    std::shared_ptr<Controller::GrabbedParamHandle<float>> m_handle;
};

TEST(AbsoluteLinkController, GestureCycleIsRefused)
{
    // Runs with both switch states, because the looper is a member of the gesture in either case.
    for (bool on : {false, true}) {
        BoolParamMemory link(on);
        GestureLooper looper;
        FloatParamMemory other(0.0f, {0, 10});
        FloatParam* members[] = {&looper, &other};
        AbsoluteLinkController<FloatParam> controller(members, &link);
        looper.target = controller.GetLinkedParam(0);
        controller.GetLinkedParam(0)->SetValue(2.0f);
        // One begin means the nested Grab did not come back to this member.
        EXPECT_EQ(1, looper.begins);
        EXPECT_EQ(2.0f, looper.GetValue());
        // The refused inner gesture must not leave a stale open state on the member or on its
        // linked parameter.
        EXPECT_FALSE(looper.IsGestureOpen());
        EXPECT_FALSE(controller.GetLinkedParam(0)->IsGestureOpen());
    }
}

} // namespace
