#include "canvas/draw/WindowAnimator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using UI::AnimationTarget;
using UI::MapLinear;
using UI::Rect;
using UI::WindowAnimator;
using String = XqCore::Private::String;

struct FakeWindow : AnimationTarget {
    bool isLabel = true;
    bool isMultiText = true;
    int alpha = -1;
    int x = 0, y = 0, width = 0, height = 0;
    std::string label, multi;
    std::vector<float> steps;

    void SetAnimatedAlpha(std::uint8_t a) override { alpha = a; }
    void SetAnimatedGeometry(int nx, int ny, int w, int h) override
    {
        x = nx, y = ny, width = w, height = h;
    }
    bool SetAnimatedLabelText(const String& t) override
    {
        if (isLabel)
            label = t.StdString();
        return isLabel;
    }
    bool SetAnimatedMultiLineText(const String& t) override
    {
        if (isMultiText)
            multi = t.StdString();
        return isMultiText;
    }
    void OnAnimationStep() override { steps.push_back(GetAnimatedValue()); }
};

struct Clock {
    std::uint32_t now = 1000;
    WindowAnimator animator{[this] { return now; }};
    void StepAt(std::uint32_t tick)
    {
        now = tick;
        animator.Step();
    }
};

TEST(WindowAnimator, MapLinearRoundsHalfAwayAndExtrapolates)
{
    struct Case {
        std::int32_t x, x0, x1, y0, y1, expected;
    } cases[] = {
        {5, 0, 10, 0, 255, 128}, {5, 0, 10, 0, -255, -128}, {3, 7, 7, 42, 99, 42},
        {20, 0, 10, 0, 100, 200}, {-5, 0, 10, 0, 100, -50}, {1, 0, 4, 10, 0, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapLinear(c.x, c.x0, c.x1, c.y0, c.y1), c.expected) << c.x << " " << c.y1;
    EXPECT_EQ(MapLinear(5u, 0u, 10u, 255u, 0u), 128u);
    EXPECT_EQ(MapLinear(150u, 0u, 300u, 0u, 3u), 2u);
}

TEST(WindowAnimator, EndStateAtOnceWhenNotScheduled)
{
    struct Case {
        const char* name;
        bool enabled;
        std::uint32_t duration;
        bool force;
        bool scheduled;
    } cases[] = {
        {"duration 0", true, 0, false, false},
        {"disabled", false, 100, false, false},
        {"disabled, forced", false, 100, true, true},
        {"forced, duration 0", false, 0, true, false},
        {"enabled", true, 100, false, true},
    };
    for (const auto& c : cases) {
        Clock clock;
        clock.animator.SetAnimationsEnabled(c.enabled);
        FakeWindow w;
        int completions = 0;
        auto id = clock.animator.AnimateRect({}, &w, Rect{0, 9, 0, 9}, Rect{10, 29, 20, 59}, c.duration, c.force, {},
                                             [&] { ++completions; });
        EXPECT_EQ(id != 0, c.scheduled) << c.name;
        EXPECT_EQ(completions, c.scheduled ? 0 : 1) << c.name;
        EXPECT_EQ(w.x, c.scheduled ? 0 : 10) << c.name;
        EXPECT_EQ(w.width, c.scheduled ? 10 : 20) << c.name;
        EXPECT_EQ(w.height, c.scheduled ? 10 : 40) << c.name;
    }
    // Alpha has no force: disabled always means the end state.
    Clock clock;
    clock.animator.SetAnimationsEnabled(false);
    FakeWindow w;
    EXPECT_EQ(clock.animator.AnimateAlpha({}, &w, 0, 200, 100), 0u);
    EXPECT_EQ(w.alpha, 200);
    // A set action without a target throws where it would run.
    EXPECT_THROW(clock.animator.AnimateAlpha({}, &w, 0, 200, 0, {}, std::function<void()>()), std::bad_function_call);
}

TEST(WindowAnimator, AlphaAndRectStepToTheirEnds)
{
    Clock clock;
    FakeWindow w;
    int completions = 0;
    auto id = clock.animator.AnimateRectAndAlpha(7, &w, 0, 255, Rect{0, 9, 0, 9}, Rect{100, 109, 0, 19}, 1000, {},
                                                 [&] { ++completions; });
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(w.alpha, 0);
    clock.StepAt(1500);
    EXPECT_EQ(w.alpha, 128);
    EXPECT_EQ(w.x, 50);
    EXPECT_EQ(w.width, 10);
    EXPECT_EQ(w.height, 15);
    clock.StepAt(1999);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(clock.animator.IsTagged(7));
    // A late step lands exactly on the end values and finishes in the same step.
    clock.StepAt(2600);
    EXPECT_EQ(w.alpha, 255);
    EXPECT_EQ(w.x, 100);
    EXPECT_EQ(w.height, 20);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(clock.animator.GetAnimations().empty());
}

TEST(WindowAnimator, IdsAreReusedAndChainsStartWhenReleased)
{
    Clock clock;
    FakeWindow a, b, c;
    EXPECT_EQ(clock.animator.AnimateAlpha({}, &a, 0, 255, 100), 1u);
    EXPECT_EQ(clock.animator.AnimateAlpha({}, &b, 0, 255, 100, 0u), 2u); // waitFor 0 is no wait
    EXPECT_EQ(clock.animator.AnimateAlpha({}, &c, 0, 100, 200, 1u), 3u);
    EXPECT_FALSE(clock.animator.GetAnimations().at(2).waitFor);

    clock.StepAt(1050);
    EXPECT_EQ(b.alpha, 128);
    EXPECT_EQ(c.alpha, 0); // waiting
    clock.StepAt(1100);    // 1 and 2 end; 3 starts counting now
    EXPECT_EQ(clock.animator.GetAnimations().size(), 1u);
    clock.StepAt(1200);
    EXPECT_EQ(c.alpha, 50);
    EXPECT_EQ(clock.animator.AnimateAlpha({}, &a, 0, 255, 100), 1u);
    clock.StepAt(1300);
    EXPECT_EQ(c.alpha, 100);
}

TEST(WindowAnimator, RemovalByKeyAndByWindow)
{
    Clock clock;
    FakeWindow a, b;
    int completions = 0;
    auto count = [&] { ++completions; };
    auto unkeyed = clock.animator.AnimateAlpha({}, &a, 0, 255, 100, {}, count);
    clock.animator.AnimateAlpha(5, &b, 0, 255, 100, {}, count);
    auto chained = clock.animator.AnimateAlpha(6, &b, 0, 255, 100, unkeyed, count);
    EXPECT_EQ(clock.animator.CountTagged({}), 1u);
    clock.animator.RemoveTagged({});
    EXPECT_EQ(clock.animator.CountTagged({}), 0u);
    EXPECT_TRUE(clock.animator.IsTagged(5));
    // The chained one keeps waiting for an animation that is gone.
    clock.StepAt(5000);
    EXPECT_TRUE(clock.animator.GetAnimations().contains(chained));
    EXPECT_EQ(completions, 1);

    // Removing a window's animations also removes what is chained after them, on any window.
    Clock other;
    auto first = other.animator.AnimateAlpha({}, &a, 0, 255, 100, {}, count);
    auto second = other.animator.AnimateAlpha({}, &b, 0, 255, 100, first, count);
    other.animator.AnimateAlpha({}, &b, 0, 255, 100, second, count);
    auto unrelated = other.animator.AnimateAlpha({}, &b, 0, 255, 100, {}, count);
    other.animator.RemoveWindowAnimations(&a);
    ASSERT_EQ(other.animator.GetAnimations().size(), 1u);
    EXPECT_TRUE(other.animator.GetAnimations().contains(unrelated));
    EXPECT_EQ(completions, 1);
}

TEST(WindowAnimator, TypingTextsAppearLetterByLetter)
{
    Clock clock;
    FakeWindow w;
    clock.animator.AnimateText({}, &w, "", "abc", 300, false);
    FakeWindow multi;
    clock.animator.AnimateMultiTextAndAlpha({}, &multi, 255, 55, "", "abc", 300, false);
    struct Case {
        std::uint32_t at;
        const char* text;
    } cases[] = {{1000, ""}, {1049, ""}, {1050, "a"}, {1149, "a"}, {1150, "ab"}, {1249, "ab"}, {1250, "abc"}};
    for (const auto& c : cases) {
        clock.StepAt(c.at);
        EXPECT_EQ(w.label, c.text) << c.at;
        EXPECT_EQ(multi.multi, c.text) << c.at;
    }
    EXPECT_EQ(multi.alpha, 88);

    // A label animation on a window that is no label shows no text but ends on time, releasing
    // what waits for it.
    Clock wrong;
    FakeWindow notLabel, next;
    notLabel.isLabel = false;
    int completions = 0;
    auto id = wrong.animator.FadeInText({}, &notLabel, "", "abc", 100, {}, [&] { ++completions; });
    wrong.animator.AnimateAlpha({}, &next, 0, 200, 100, id);
    wrong.StepAt(1050);
    EXPECT_EQ(notLabel.alpha, 128);
    EXPECT_EQ(completions, 0);
    wrong.StepAt(1100);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(notLabel.label.empty());
    wrong.StepAt(1200);
    EXPECT_EQ(next.alpha, 200);
    EXPECT_TRUE(wrong.animator.GetAnimations().empty());
}

TEST(WindowAnimator, ValueRunsHalfASecondWithAHookPerStep)
{
    Clock clock;
    clock.animator.SetAnimationsEnabled(false); // values are always animated
    FakeWindow w;
    int completions = 0;
    EXPECT_EQ(clock.animator.AnimateValue(&w, 255.0f, 0.0f, 3, {}, [&] { ++completions; }), 1u);
    ASSERT_EQ(w.steps, std::vector<float>{255.0f});
    clock.StepAt(1250);
    clock.StepAt(1400);
    clock.StepAt(1700);
    EXPECT_EQ(w.steps, (std::vector<float>{255.0f, 127.5f, 51.0f, 0.0f}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(clock.animator.IsTagged(3));
}

TEST(WindowAnimator, CompletionMayRestartOnTheSameId)
{
    // A chain that removes itself by key and starts its successor, which takes the freed id.
    Clock clock;
    FakeWindow w;
    int restarts = 0;
    std::function<void()> restart = [&] {
        ++restarts;
        clock.animator.RemoveTagged(9);
        clock.animator.AnimateValue(&w, 0.0f, 1.0f, 9, {}, restarts < 3 ? restart : WindowAnimator::Completion{});
    };
    clock.animator.AnimateValue(&w, 0.0f, 1.0f, 9, {}, restart);
    clock.StepAt(1500);
    ASSERT_EQ(clock.animator.CountTagged(9), 1u);
    EXPECT_EQ(clock.animator.GetAnimations().begin()->first, 1u);
    clock.StepAt(2000);
    clock.StepAt(2500);
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(clock.animator.CountTagged(9), 1u);
    clock.StepAt(3000);
    EXPECT_TRUE(clock.animator.GetAnimations().empty());
}

TEST(WindowAnimator, FadeShortcutsFixTheirAlphasAndForwardTagChainAndCompletion)
{
    using XqCore::Private::checked_value;
    Clock clock;
    FakeWindow in, out, typed;
    int completions = 0;
    const WindowAnimator::Id first = clock.animator.FadeIn(4, &in, 1000, {}, [&] { ++completions; });
    ASSERT_NE(first, 0u);
    EXPECT_EQ(in.alpha, 0);
    const WindowAnimator::Id second =
        clock.animator.FadeOut({}, &out, 1000, checked_value<int>(static_cast<int>(first)), {});
    EXPECT_EQ(clock.animator.GetAnimations().at(second).waitFor, std::optional<WindowAnimator::Id>(first));
    EXPECT_TRUE(clock.animator.IsTagged(4));
    EXPECT_EQ(clock.animator.CountTagged({}), 1u);
    clock.StepAt(1500);
    EXPECT_EQ(in.alpha, 128);
    clock.StepAt(2000); // the fade-in ends (its completion runs) and releases the fade-out
    EXPECT_EQ(completions, 1);
    clock.StepAt(2500);
    EXPECT_EQ(out.alpha, 128);
    clock.StepAt(3000);
    EXPECT_EQ(out.alpha, 0);

    const WindowAnimator::Id typing = clock.animator.TypeText(1, &typed, 400, String("ab"), String("abcd"), {}, {});
    ASSERT_NE(typing, 0u);
    EXPECT_EQ(typed.alpha, 0);
    EXPECT_EQ(typed.label, "ab");
    clock.StepAt(3400);
    EXPECT_EQ(typed.alpha, 255);
    EXPECT_EQ(typed.label, "abcd");

    // Not scheduled: the end state at once and the completion before returning 0; an empty
    // completion is not called.
    FakeWindow now;
    EXPECT_EQ(clock.animator.FadeIn({}, &now, 0, {}, [&] { ++completions; }), 0u);
    EXPECT_EQ(now.alpha, 255);
    EXPECT_EQ(completions, 2);
    clock.animator.SetAnimationsEnabled(false);
    EXPECT_EQ(clock.animator.FadeOut({}, &now, 500, {}, {}), 0u);
    EXPECT_EQ(now.alpha, 0);
    EXPECT_EQ(clock.animator.TypeText({}, &now, 500, String("x"), String("xyz"), {}, {}), 0u);
    EXPECT_EQ(now.alpha, 255);
    EXPECT_EQ(now.label, "xyz");
}

} // namespace
