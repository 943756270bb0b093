/*
 * Tests windows that hand their drawing out as a closure instead of painting it. On each paint the
 * closure from getFrame becomes the value of drawFunction, and listeners on its change signal
 * receive it, while the frame's own buffer keeps what the parent drew. The second test covers the
 * frame's registry of such windows and their reports of effective visibility, which depends on the
 * whole parent chain.
 */
#include "canvas/core/CustomOpenGLWindowBase.h"

#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/MemoryDrawContext.h"

#include <gtest/gtest.h>

namespace {

using namespace CanvasTest;
using UI::CustomOpenGLWindowBase;
using UI::Frame;
using XqCore::Private::String;

// Hands out a closure that records what it is called with.
class Drawn : public CustomOpenGLWindowBase {
public:
    // The log is borrowed and must outlive the closures. It may be null for windows that are never
    // painted.
    Drawn(Frame* frame, UI::Window* parent, int type, std::vector<std::string>* calls)
        : CustomOpenGLWindowBase(frame, parent, String("gl"), type), m_calls(calls)
    {
    }
    bool empty = false;

protected:
    DrawFunction getFrame() override
    {
        if (empty)
            return {};
        // Captures the log pointer by value rather than the window, so the closure does not depend
        // on the window's lifetime.
        return [calls = m_calls](const UI::Size& size, float scale) {
            calls->push_back(std::to_string(size.width) + "x" + std::to_string(size.height) + "@" +
                             std::to_string(scale));
        };
    }

private:
    std::vector<std::string>* m_calls;
};

TEST(CustomOpenGLWindow, EveryPaintPublishesTheContentAndPaintsNothing)
{
    Scene s;
    std::vector<std::string> calls;
    auto* root = new TestWindow(&s.frame, nullptr, "root", {0, 19, 0, 19}, 0x0000FF);
    auto* gl = new Drawn(&s.frame, root, 1, &calls);
    gl->SetGeometry(2, 2, 10, 6);
    auto* child = new TestWindow(&s.frame, gl, "child", {0, 3, 0, 3}, 0xFF0000);
    int published = 0;
    Trackable listener;
    gl->drawFunction.GetValueChangedSignal().Connect(listener, [&](const CustomOpenGLWindowBase::DrawFunction& f) {
        ++published;
        // A published closure can be empty, so it is tested before the call.
        if (f)
            f({gl->Width(), gl->Height()}, 1.0f);
    });

    UI::OffscreenMemoryDrawContext dc(String("dc"));
    dc.Resize({20, 20}, 1.0f);
    CanvasTest::AttachFrame(s.frame, s.host, &dc, {0, 19, 0, 19});
    s.frame.EnablePainting();
    s.frame.InvalidateRect(nullptr, {0, 19, 0, 19}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(published, 1);
    // Width 10 and height 6 come from SetGeometry; std::to_string prints the float scale with six
    // decimals.
    EXPECT_EQ(calls, std::vector<std::string>{"10x6@1.000000"});
    // The child lies inside the painted area, yet the paint does not reach it.
    EXPECT_EQ(child->draws, 0);
    // The window's area keeps the parent's fill.
    EXPECT_EQ(dc.GetBuffer()->bits[3 * 20 + 3] & 0xFFFFFFu, 0x0000FFu);

    // An empty closure is still a change.
    gl->empty = true;
    s.frame.InvalidateRect(nullptr, {0, 19, 0, 19}, false);
    s.frame.ProcessUpdate(true);
    EXPECT_EQ(published, 2);
    EXPECT_FALSE(gl->drawFunction.GetValue());
    // Still one entry, because the listener skips the empty closure.
    EXPECT_EQ(calls.size(), 1u);

    // Without an override an animation frame draws nothing.
    gl->SmoothFrameForTime(CustomOpenGLWindowBase::Seconds(0.5f))({1, 1}, 1.0f);
}

TEST(CustomOpenGLWindow, RegistersItsTypeAndFollowsEffectiveVisibility)
{
    Scene s;
    auto* outer = new TestWindow(&s.frame, nullptr, "outer");
    auto* inner = new TestWindow(&s.frame, outer, "inner");
    auto* animated = new Drawn(&s.frame, inner, 1, nullptr);
    auto* plain = new Drawn(&s.frame, nullptr, 0, nullptr);
    // A type outside the known values registers as Static.
    auto* odd = new Drawn(&s.frame, nullptr, 7, nullptr);
    using Type = Frame::CustomOpenGLWindowType;
    const std::map<CustomOpenGLWindowBase*, Type> expected{
        {animated, Type::Animated}, {plain, Type::Static}, {odd, Type::Static}};
    EXPECT_EQ(s.frame.GetCustomOpenGLWindows(), expected);

    std::vector<bool> seen;
    Trackable listener;
    animated->effectiveVisibilityChanged.Connect(listener, [&](bool v) { seen.push_back(v); });
    outer->Hide();
    EXPECT_FALSE(animated->IsEffectivelyVisible());
    inner->Hide();  // still hidden: no report
    // The outer window is back, but the hidden inner one still hides the animated window, so the
    // report of true waits for inner->Show().
    outer->Show();
    inner->Show();
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    // A new parent is followed too.
    auto* hidden = new TestWindow(&s.frame, nullptr, "hidden");
    hidden->Hide();
    animated->SetParent(hidden);
    // The animated window no longer hangs below outer, so hiding outer adds no report; the single
    // new false stems from the hidden parent.
    outer->Hide();
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));

    delete plain;
    // Destroying a window takes it out of the registry; the other two stay.
    EXPECT_EQ(s.frame.GetCustomOpenGLWindows().size(), 2u);
    EXPECT_EQ(s.frame.GetCustomOpenGLWindows().count(animated), 1u);
}

} // namespace
