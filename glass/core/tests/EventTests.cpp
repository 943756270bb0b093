/*
 * Checks how Glass events get their content and who hears of them: modifier bits from the
 * platform's key state, button masks translated from canvas flags, and composite events whose
 * parts are found by dynamic cast. The later tests use real views for the default hit test and for
 * focus reports, which go from the focused view up through its listening ancestors for as long as
 * that view keeps the focus.
 */
#include "canvas/native/PlatformSupportHeadless.h"
#include "glass/core/Event.h"

#include "GlassScene.h"
#include <gtest/gtest.h>

namespace {

using namespace GlassTest;
using Glass::KeyModifier;
using Glass::KeyModifierBit;

// Puts a headless platform in place for the test so that key states can be dictated. The raw
// pointer kept beside it gives access to the setter while the platform is installed.
TEST(Events, ModifiersComeFromTheLiveKeyStateOfThePlatform)
{
    using Headless = UI::Native::PlatformSupportFactoryHeadless;
    auto headless = std::make_unique<Headless>();
    Headless* keys = headless.get();
    UI::Native::PlatformSupportFactoryImpl* installed = headless.release();
    UI::Native::SwapPlatformSupport(installed);
    // Left and right super share bit 2. With all modifiers down the sum is 1 + 2 + 4 + 16 + 32 =
    // 55.
    struct Case {
        Headless::Keys keys;
        std::uint32_t bits;
    } cases[] = {
        {{}, 0},
        {{.control = true}, 4},
        {{.shift = true}, 32},
        {{.alt = true}, 16},
        {{.leftSuper = true}, 2},
        {{.rightSuper = true}, 2},
        {{.capsLock = true}, 1},
        {{.control = true, .shift = true, .alt = true, .rightSuper = true, .capsLock = true},
         1 | 2 | 4 | 16 | 32},
    };
    for (const Case& c : cases) {
        keys->SetKeys(c.keys);
        EXPECT_EQ(Glass::CurrentKeyModifiers(), c.bits);
        EXPECT_EQ(Glass::CaptureModifiers().modifiers, c.bits);
    }
    // The function modifier has a bit but no key in the table, so its value is checked by itself.
    EXPECT_EQ(KeyModifierBit(KeyModifier::FUNCTION), 8u);
    // The previous platform must be back in place before the headless one is deleted.
    UI::Native::SwapPlatformSupport(installed);
    delete installed;
}

// The two masks order middle and right differently, so 2 becomes 4 and 4 becomes 2, while 7 stays
// 7.
TEST(Events, CanvasButtonFlagsBecomePressedButtons)
{
    // Canvas: bit 0 left, bit 1 middle, bit 2 right; other bits are dropped.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 0}, {1, 1}, {2, 4},
                                                             {4, 2}, {7, 7}, {8 | 16 | 1, 1}};
    for (const auto& [flags, buttons] : cases)
        EXPECT_EQ(Glass::PressedButtonsFromCanvasFlags(flags), buttons) << flags;
}

TEST(Events, ListenersFindTheirPartsByTypeQuery)
{
    const auto time = Glass::Event::Clock::time_point(std::chrono::seconds(5));
    Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent> press(
        time, Glass::MouseEvent{{3, 4}, 1, 0, 2}, Glass::ModifierEvent{4});
    // Listeners receive the base type. The cast moves across to a part of the composite and gives
    // null for a part it does not have.
    Glass::Event& event = press;
    EXPECT_EQ(event.timestamp, time);
    EXPECT_FALSE(event.ignored);
    const auto* mouse = dynamic_cast<Glass::MouseEvent*>(&event);
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->clickCount, 2);
    EXPECT_EQ(mouse->location, (Glass::Geometry::PointType<float>{3, 4}));
    EXPECT_EQ(dynamic_cast<Glass::ModifierEvent*>(&event)->modifiers, 4u);
    EXPECT_EQ(dynamic_cast<Glass::KeyboardEvent*>(&event), nullptr);
    EXPECT_EQ(dynamic_cast<Glass::ScrollEvent*>(&event), nullptr);

    const auto before = Glass::Event::Clock::now();
    // Made without a time, so the event is stamped on construction, no earlier than the moment
    // taken above.
    Glass::CompositeEvent<Glass::KeyboardEvent> key(Glass::KeyboardEvent{27});
    EXPECT_GE(key.timestamp, before);
    EXPECT_EQ(key.keyCode, 27);
}

class Clickable : public Glass::View, public Glass::MouseListener {
public:
    using View::View;
};

TEST(Events, TheDefaultHitTestTakesTheBoundsWithTheirEdges)
{
    auto view = Glass::View::Make<Clickable>(R(50, 60, 10, 20));
    Glass::MouseListener& listener = *view;
    // Points are local to the view. (10, 20) is the far corner and counts as inside, while (55,
    // 65) would be inside the frame in parent coordinates and is refused.
    const std::pair<Glass::Geometry::PointType<float>, bool> cases[] = {
        {{0, 0}, true},       {{10, 20}, true},     {{5, 10}, true},   {{10.01f, 5}, false},
        {{5, 20.01f}, false}, {{-0.01f, 5}, false}, {{55, 65}, false},
    };
    for (const auto& [point, inside] : cases)
        EXPECT_EQ(listener.HitTest(point), inside) << point.x << "," << point.y;
}

class FocusWatcher : public Glass::View, public Glass::FocusListener {
public:
    using View::View;
    // Records before it moves the focus, so the report that triggered the move stays ahead of
    // those the move causes.
    void DescendantGainedFocus(Glass::View* view) override
    {
        gained.push_back(view);
        if (stealFocus)
            stealFocus->RequestFocus();
    }
    void DescendantLostFocus(Glass::View* view) override { lost.push_back(view); }
    std::vector<Glass::View*> gained, lost;
    std::shared_ptr<Glass::View> stealFocus;
};

TEST(Events, FocusIsReportedToListeningAncestorsWhileTheViewKeepsIt)
{
    Scene scene;
    auto outer = Glass::View::Make<FocusWatcher>(R(0, 0, 100, 100));
    auto inner = Glass::View::Make<FocusWatcher>(R(0, 0, 100, 100));
    // Not a listener itself; reports must pass over it to reach inner and outer.
    auto middle = Glass::View::Make<Glass::View>(R(0, 0, 100, 100));
    auto leaf = Glass::View::Make<Glass::View>(R(0, 0, 10, 10));
    auto other = Glass::View::Make<Glass::View>(R(0, 0, 10, 10));
    scene.window->GetRootView()->AddChild(outer);
    outer->AddChild(inner);
    outer->AddChild(other);
    inner->AddChild(middle);
    middle->AddChild(leaf);

    // The backing view reports the canvas focus changes.
    leaf->RequestFocus();
    ASSERT_TRUE(leaf->HasFocus());
    EXPECT_EQ(inner->gained, (std::vector<Glass::View*>{leaf.get()}));
    EXPECT_EQ(outer->gained, (std::vector<Glass::View*>{leaf.get()}));
    other->RequestFocus();
    EXPECT_EQ(inner->lost, (std::vector<Glass::View*>{leaf.get()}));
    EXPECT_EQ(outer->lost, (std::vector<Glass::View*>{leaf.get()}));
    // The other view is a child of outer and not of inner, so its gain is recorded here alone.
    EXPECT_EQ(outer->gained, (std::vector<Glass::View*>{leaf.get(), other.get()}));

    // A listener that moves the focus away ends the walk: outer hears only of the loss.
    inner->stealFocus = other;
    leaf->RequestFocus();
    EXPECT_EQ(inner->gained.size(), 2u);
    // The third entry is other, reported during inner's nested focus move. Once that returns, leaf
    // no longer has the focus, so its gain is not passed on to outer.
    EXPECT_EQ(outer->gained, (std::vector<Glass::View*>{leaf.get(), other.get(), other.get()}));
    EXPECT_FALSE(leaf->HasFocus());
    // Other loses the focus when leaf takes it, and leaf loses it when inner gives it back to
    // other.
    EXPECT_EQ(outer->lost, (std::vector<Glass::View*>{leaf.get(), other.get(), leaf.get()}));

    // A hidden view does not take focus.
    inner->stealFocus = nullptr;
    // With the focus stealing switched off just above, being hidden is what keeps leaf from
    // getting the focus.
    leaf->SetVisible(false);
    leaf->RequestFocus();
    EXPECT_FALSE(leaf->HasFocus());
}

} // namespace
