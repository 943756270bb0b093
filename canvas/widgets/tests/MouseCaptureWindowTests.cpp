/*
 * Checks which mouse messages a capture window stops and which ones reach the window behind it.
 * Each table row builds a fresh scene with a logging window at the back and the shield on top,
 * then sends one message through the frame's own dispatch. The log shows what got past the shield,
 * and an empty log means nothing did.
 */
#include "canvas/widgets/MouseCaptureWindow.h"

#include "canvas/core/tests/WindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MouseCaptureWindowTests {

namespace {

using XqCore::Private::String;

// Takes everything, so that the test sees which messages the window in front let through.
class Behind : public CanvasTest::TestWindow {
public:
    Behind(UI::Frame* frame, std::vector<std::string>& log)
        : TestWindow(frame, nullptr, "behind", UI::Rect{0, 99, 0, 99}, 0xFF000000u), m_log(log)
    {
    }
    bool OnLeftMouseDown(UI::Point, int) override { return Note("left"); }
    bool OnLeftMouseUp(UI::Point, int) override { return Note("left up"); }
    bool OnRightMouseDown(UI::Point, int) override { return Note("right"); }
    bool OnMiddleMouseDown(UI::Point, int) override { return Note("middle"); }
    bool OnMiddleMouseUp(UI::Point, int) override { return Note("middle up"); }
    bool OnMouseMove(UI::Point, int) override { return Note("move"); }
    bool OnMouseWheel(UI::Point, float, float, int) override { return Note("wheel"); }
    bool OnKeyDown(int, int, bool) override { return Note("key"); }

private:
    // Returns true, so the message counts as handled here and goes no further.
    bool Note(const char* what)
    {
        m_log.push_back(what);
        return true;
    }
    std::vector<std::string>& m_log;
};

} // namespace

TEST(MouseCaptureWindow, AbsorbsButtonsMovesAndVerticalWheelsButNotTheMiddleButtonOrSidewaysWheels)
{
    struct Case {
        UI::MouseMessage message;
        unsigned modifiers;
        float wx, wy;
        const char* reachesBehind;
    };
    const Case cases[] = {
        {UI::LeftMouseDown, 0, 0, 0, ""},
        {UI::LeftMouseUp, 0, 0, 0, ""},
        {UI::LeftMouseDoubleClick, 0, 0, 0, ""},
        {UI::RightMouseDown, 0, 0, 0, ""},
        {UI::RightMouseDoubleClick, 0, 0, 0, ""},
        {UI::MouseMove, UI::LeftButtonModifier, 0, 0, ""},
        {UI::MouseWheel, 0, 40, -120, ""},
        {UI::MouseWheel, 0, -120, 0, "wheel"},
        {UI::MiddleMouseDown, 0, 0, 0, "middle"},
        {UI::MiddleMouseUp, 0, 0, 0, "middle up"},
        {UI::MouseMove, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        CanvasTest::Scene s;
        std::vector<std::string> log;
        new Behind(&s.frame, log);
        // Created after Behind and therefore in front of it. The point (30, 30) used below lies
        // inside both windows, so the shield is asked first.
        auto* shield = new UI::MouseCaptureWindow(&s.frame, nullptr, String("shield"));
        shield->SetGeometry(10, 10, 50, 50);
        s.frame.HandleMouseMessage(c.message, {30, 30}, c.modifiers, c.wx, c.wy);
        EXPECT_EQ(log.empty() ? std::string() : log[0], c.reachesBehind) << c.message << " " << c.wx;
        // Absorbing a button press must not leave the frame with a captured window, or later
        // messages would be routed to it.
        EXPECT_EQ(s.frame.GetCaptureWindow(), nullptr);
        EXPECT_FALSE(shield->OnKeyDown(13, 0, false));
    }
}

} // namespace MouseCaptureWindowTests
